/*
 * Serves a property set over HTTP. GET goes to an XObjectInformationRequestHandler built on the
 * same configurator, POST runs Configure on the body and sends its document, and any other method
 * gets a 405 naming both.
 */
#include "XObjectConfigurationRequestHandler.h"

#include <cstdio>
#include <map>

#include "XSimpleJsonParser.h"

namespace {

// A JSON string of text: quotation marks, backslashes and control characters escaped.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned char>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

const char* StatusText(const XError& error) {
    switch (error.Code()) {
        case XError::Success:
            return "OK";
        case XError::UnknownProperty:
            return "Unknown property";
        case XError::InvalidPropertyValue:
            return "Invalid property value";
        // Any other failure code gets this generic text.
        default:
            return "Failed setting property";
    }
}

}  // namespace

XObjectConfigurationRequestHandler::XObjectConfigurationRequestHandler(
    const std::string& path, std::shared_ptr<IObjectConfigurator> configurator)
    : IWebRequestHandler(path, false),
      mConfigurator(std::move(configurator)),
      mInformation(path, mConfigurator) {}

std::string XObjectConfigurationRequestHandler::Configure(const std::string& body) {
    std::map<std::string, std::string> values;
    if (!XSimpleJsonParser(body, values)) return "{\"status\":\"Invalid JSON object\"}";
    XError failure = XError::Success;
    std::string failedProperty;
    // The map iterates in name order and every property is tried even after one fails, so the one
    // reported is the last failure by name.
    for (const auto& property : values) {
        // Values arrive as XSimpleJsonParser gives them: strings without their quotation marks,
        // nested objects and arrays as text.
        const XError result = mConfigurator->SetProperty(property.first, property.second);
        if (result != XError::Success) {
            failure = result;
            failedProperty = property.first;
        }
    }
    std::string document = "{\"status\":" + JsonString(StatusText(failure));
    if (failure != XError::Success) document += ",\"property\":" + JsonString(failedProperty);
    return document + "}";
}

void XObjectConfigurationRequestHandler::HandleHttpRequest(IWebRequest& request,
                                                           IWebResponse& response) {
    const std::string method = request.Method();
    if (method == "GET") {
        mInformation.HandleHttpRequest(request, response);
        return;
    }
    if (method != "POST") {
        XObjectInformationRequestHandler::RefuseMethod(response, "GET, POST");
        return;
    }
    XObjectInformationRequestHandler::SendDocument(response, Configure(request.Body()));
}
