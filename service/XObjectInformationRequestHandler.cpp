/*
 * Builds the JSON reply for a property set. HandleHttpRequest takes GET only, gathers either all
 * properties or those named in the comma-separated "vars" variable, and passes them to
 * PropertiesDocument, which formats each value through JsonValue. SendDocument and RefuseMethod
 * are the two replies, also used by XObjectConfigurationRequestHandler.
 */
#include "XObjectInformationRequestHandler.h"

#include "StringReplace.h"
#include "XSimpleJsonParser.h"

XObjectInformationRequestHandler::XObjectInformationRequestHandler(
    const std::string& path, std::shared_ptr<IObjectInformation> information)
    : IWebRequestHandler(path, false), mInformation(std::move(information)) {}

std::string XObjectInformationRequestHandler::JsonValue(const std::string& value) {
    std::map<std::string, std::string> members;
    // A lone "{" would be both the first and the last character; requiring more than one character
    // rules that out before the parse confirms an object.
    if (value.size() > 1 && value.front() == '{' && value.back() == '}' &&
        XSimpleJsonParser(value, members)) {
        return value;
    }
    std::string quoted = value;
    StringReplace(quoted, "\"", "\\\"");
    return "\"" + quoted + "\"";
}

std::string XObjectInformationRequestHandler::PropertiesDocument(const PropertyMap& properties) {
    std::string body = "{\"status\":\"OK\",\"config\":{";
    bool first = true;
    for (const auto& property : properties) {
        if (!first) body += ",";
        first = false;
        // Example: a = 1 and b = {"x":2} give {"status":"OK","config":{"a":"1","b":{"x":2}}}.
        body += "\"" + property.first + "\":" + JsonValue(property.second);
    }
    return body + "}}";
}

void XObjectInformationRequestHandler::HandleHttpRequest(IWebRequest& request,
                                                         IWebResponse& response) {
    if (request.Method() != "GET") {
        RefuseMethod(response, "GET");
        return;
    }
    const std::string vars = request.GetVariable("vars");
    PropertyMap selected;
    if (vars.empty()) {
        selected = mInformation->GetAllProperties();
    } else {
        size_t start = 0;
        // Using <= lets the piece after a final comma be visited; empty pieces, as in "a,,b" or
        // "a,", are skipped, and the loop ends once start passes the end.
        while (start <= vars.size()) {
            size_t comma = vars.find(',', start);
            if (comma == std::string::npos) comma = vars.size();
            const std::string name = vars.substr(start, comma - start);
            std::string value;
            if (!name.empty() && mInformation->GetProperty(name, value) == XError::Success) {
                // emplace keeps the first of a repeated name, so "a,a" lists it once; unknown
                // names and failing reads are left out without an error.
                selected.emplace(name, value);
            }
            start = comma + 1;
        }
    }
    SendDocument(response, PropertiesDocument(selected));
}

void XObjectInformationRequestHandler::SendDocument(IWebResponse& response,
                                                    const std::string& body) {
    // The body goes as bytes, not through the format: a NUL in it would end the
    // formatted text short of the length announced.
    response.Printf(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        "%d\r\nCache-Control: no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: "
        "0\r\n\r\n",
        static_cast<int>(body.size()));
    response.Send(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

void XObjectInformationRequestHandler::RefuseMethod(IWebResponse& response, const char* allowed) {
    // Without a Content-Length the body ends when the connection closes, hence Connection: close.
    response.Printf(
        "HTTP/1.1 405 Method Not Allowed\r\nAllow: %s\r\nContent-Type: "
        "text/plain\r\nConnection: close\r\n\r\nMethod Not Allowed",
        allowed);
}
