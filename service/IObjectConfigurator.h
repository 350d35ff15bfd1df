// A property set whose properties can also be changed.
#pragma once

#include <string>

#include "IObjectInformation.h"

class IObjectConfigurator : public IObjectInformation {
  public:
    // Success, UnknownProperty, InvalidPropertyValue or another error of the set.
    virtual XError SetProperty(const std::string& propertyName, const std::string& value) = 0;
};
