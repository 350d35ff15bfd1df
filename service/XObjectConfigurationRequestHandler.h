// Answers GET like XObjectInformationRequestHandler and sets properties from
// the JSON object of a POST body.
#pragma once

#include <memory>

#include "IObjectConfigurator.h"
#include "IWebRequestHandler.h"
#include "XObjectInformationRequestHandler.h"

class XObjectConfigurationRequestHandler : public IWebRequestHandler {
  public:
    XObjectConfigurationRequestHandler(const std::string& uri,
                                       std::shared_ptr<IObjectConfigurator> configurator);

    void HandleHttpRequest(IWebRequest& request, IWebResponse& response) override;

    // Sets every member of a flat JSON object, in name order, and gives the
    // reply document: {"status":"OK"}, or the status of the last property that
    // failed with "property" naming it, or {"status":"Invalid JSON object"}.
    std::string Configure(const std::string& body);

  private:
    std::shared_ptr<IObjectConfigurator> mConfigurator;
    XObjectInformationRequestHandler mInformation;
};
