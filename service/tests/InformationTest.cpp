/*
 * Tests the JSON parser, StringReplace and the XError texts directly. The information and
 * configuration handlers are called with FakeRequest and FakeResponse, and their whole replies are
 * compared with the exact expected HTTP text, headers included. Settable is the configurator
 * behind the configuration handler, and it records each successful set in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeWeb.h"
#include "StringReplace.h"
#include "XError.h"
#include "XObjectConfigurationRequestHandler.h"
#include "XObjectInformationMap.h"
#include "XObjectInformationRequestHandler.h"
#include "XSimpleJsonParser.h"

namespace {

// The cases pin down edge rules. Leading whitespace is accepted, but "{ }" is refused. A trailing
// comma and text after the closing brace are accepted. A top-level array and empty input are
// refused.
TEST(XSimpleJsonParser, AcceptsAndRejects) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"{}", true},
        {"{ }", false},
        {"  {\"a\":1}", true},
        {"{\"a\":1", false},
        {"{\"a\" : \"x\" , \"b\":[1, \"y\",{}]}", true},
        {"{\"a\":{\"b\":{\"c\":null}}}", true},
        {"{\"a\":true,\"b\":false,\"c\":null,\"d\":-1.5e3}", true},
        {"{\"a\":tru}", false},
        {"{\"a\":nil}", false},
        {"{\"a\":x}", false},
        {"{\"a\":\"\\q\"}", false},
        {"{\"a\":\"\\u12\"}", false},
        {"{\"a\":\"unterminated}", false},
        {"{\"a\":1,}", true},
        {"{\"a\":1 x}", false},
        {"{\"a\":1} trailing", true},
        {"[1]", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values;
        EXPECT_EQ(XSimpleJsonParser(c.text, values), c.accepted) << c.text;
    }
}

// A depth of 100 passes, and a million brackets must give false. The test does not fix where
// between the two the limit lies.
TEST(XSimpleJsonParser, DeepNestingIsRefusedNotFollowed) {
    auto nested = [](int depth) {
        return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    std::map<std::string, std::string> values;
    EXPECT_TRUE(XSimpleJsonParser(nested(100), values));
    EXPECT_FALSE(XSimpleJsonParser(nested(1000000), values));
}

// Escapes in strings are decoded. A nested object comes back with its keys unquoted and no spaces,
// and an array loses its spaces. Of the two "s" members the first is kept. The size of 4 shows
// that nested keys get no entries of their own.
TEST(XSimpleJsonParser, MemberValues) {
    std::map<std::string, std::string> values;
    ASSERT_TRUE(
        XSimpleJsonParser("{\"s\":\"a\\\"b\\n\\u0041c\",\"n\":12,\"o\":{\"k\":\"v\",\"e\":[]},"
                          "\"l\":[1, \"x\" ],\"s\":\"second\"}",
                          values));
    EXPECT_EQ(values["s"], "a\"b\nc");
    EXPECT_EQ(values["n"], "12");
    EXPECT_EQ(values["o"], "{k:\"v\",e:[]}");
    EXPECT_EQ(values["l"], "[1,\"x\"]");
    EXPECT_EQ(values.size(), 4u);
}

// Matching resumes after the inserted text, so "aaa" with a to aa gives six a's rather than
// looping. Matches do not overlap, so "aaaa" gives "bb". An empty search text leaves the string
// unchanged.
TEST(StringReplace, LeftToRightAfterInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {
        {"a\"b\"", "\"", "\\\"", "a\\\"b\\\""},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "", ""},
        {"abc", "", "x", "abc"},
        {"aaaa", "aa", "b", "bb"},
    };
    for (Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(StringReplace(text, c.from, c.to), c.expected) << c.text;
    }
}

TEST(XError, Texts) {
    EXPECT_EQ(XError(0).ToString(), "Success");
    EXPECT_EQ(XError(7).ToString(), "Property is not known");
    EXPECT_EQ(XError(13).ToString(), "Failed image encoding");
    // Any code without a text, negative ones included, is named by its number.
    EXPECT_EQ(XError(14).ToString(), "Unknown error code: 14");
    EXPECT_EQ(XError(-1).ToString(), "Unknown error code: -1");
}

class InformationHandler : public ::testing::Test {
  protected:
    std::string Get(const std::string& vars, const std::string& method = "GET") {
        FakeRequest request;
        request.method = method;
        // The vars variable is set only when non-empty, so Get("") tests a request that has no
        // vars at all.
        if (!vars.empty()) request.variables["vars"] = vars;
        FakeResponse response;
        handler.HandleHttpRequest(request, response);
        return response.sent;
    }

    // "object" holds a complete JSON object, "broken" an unterminated one, and "quoted" a value
    // with double quotes, to show which values are embedded raw and which are quoted.
    std::shared_ptr<XObjectInformationMap> properties =
        std::make_shared<XObjectInformationMap>(PropertyMap{{"product", "lumorax"},
                                                            {"version", "1.1.0"},
                                                            {"platform", "Linux"},
                                                            {"object", "{\"a\":1}"},
                                                            {"broken", "{\"a\":1"},
                                                            {"quoted", "say \"hi\""}});
    XObjectInformationRequestHandler handler{"/version", properties};
};

// vars is a comma list. Empty items, repeats and unknown names are dropped, and the output follows
// name order rather than request order. A value that parses as a JSON object goes in raw. Anything
// else is quoted with its quotes escaped, as with "broken" and "quoted".
TEST_F(InformationHandler, SelectedPropertiesInNameOrder) {
    struct Case {
        std::string vars, config;
    } cases[] = {
        {"version,product", "{\"product\":\"lumorax\",\"version\":\"1.1.0\"}"},
        {"nothing", "{}"},
        {",version,,version,nothing,", "{\"version\":\"1.1.0\"}"},
        {"object,broken,quoted",
         "{\"broken\":\"{\\\"a\\\":1\",\"object\":{\"a\":1},\"quoted\":\"say \\\"hi\\\"\"}"},
    };
    for (const Case& c : cases) {
        const std::string body = "{\"status\":\"OK\",\"config\":" + c.config + "}";
        // Content-Length must equal the byte size of the body, and every reply carries the three
        // no-cache headers.
        EXPECT_EQ(Get(c.vars),
                  "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) +
                      "\r\nCache-Control: no-store, must-revalidate\r\nPragma: "
                      "no-cache\r\nExpires: 0\r\n\r\n" +
                      body)
            << c.vars;
    }
}

TEST_F(InformationHandler, AllPropertiesWithoutVars) {
    const std::string reply = Get("");
    // With no vars every property is returned. Only the alphabetically first ("broken") and last
    // ("version") entries are checked.
    EXPECT_NE(reply.find("{\"status\":\"OK\",\"config\":{\"broken\":"), std::string::npos);
    EXPECT_NE(reply.find("\"version\":\"1.1.0\"}}"), std::string::npos);
}

TEST_F(InformationHandler, OtherMethodsAreRefused) {
    for (const char* method : {"POST", "PUT", "OPTIONS"}) {
        // Any method but GET gets a 405 that names GET in Allow and closes the connection.
        EXPECT_EQ(Get("", method),
                  "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Type: "
                  "text/plain\r\nConnection: close\r\n\r\nMethod Not Allowed");
    }
}

TEST(XObjectInformationMap, KnownAndUnknownProperties) {
    XObjectInformationMap properties(PropertyMap{{"product", "lumorax"}});
    std::string value = "unchanged";
    EXPECT_EQ(properties.GetProperty("product", value), XError::Success);
    EXPECT_EQ(value, "lumorax");
    value = "unchanged";
    // Names are case-sensitive, and a miss leaves the output as it was.
    EXPECT_EQ(properties.GetProperty("Product", value), XError::UnknownProperty);
    EXPECT_EQ(value, "unchanged");
}

// Properties a test can change: "size" takes digits only, "serial" is read only.
class Settable : public IObjectConfigurator {
  public:
    XError GetProperty(const std::string& name, std::string& value) const override {
        auto it = values.find(name);
        if (it == values.end()) return XError::UnknownProperty;
        value = it->second;
        return XError::Success;
    }
    PropertyMap GetAllProperties() const override { return values; }
    // The checks run in this order: unknown name, then read-only, then digits for "size". Only
    // sets that pass all three reach values and setOrder.
    XError SetProperty(const std::string& name, const std::string& value) override {
        if (values.count(name) == 0) return XError::UnknownProperty;
        if (name == "serial") return XError::ReadOnlyProperty;
        if (name == "size" &&
            (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)) {
            return XError::InvalidPropertyValue;
        }
        values[name] = value;
        setOrder.push_back(name);
        return XError::Success;
    }

    PropertyMap values{{"name", "cam"}, {"size", "10"}, {"serial", "S1"}};
    std::vector<std::string> setOrder;
};

class ConfigurationHandler : public ::testing::Test {
  protected:
    std::string Call(const std::string& method, const std::string& body) {
        FakeRequest request;
        request.method = method;
        request.body = body;
        FakeResponse response;
        handler.HandleHttpRequest(request, response);
        return response.sent;
    }

    static std::string Reply(const std::string& document) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(document.size()) +
               "\r\nCache-Control: no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: "
               "0\r\n\r\n" +
               document;
    }

    std::shared_ptr<Settable> settable = std::make_shared<Settable>();
    XObjectConfigurationRequestHandler handler{"/config", settable};
};

// Members are applied in name order, and each failure overwrites the reported one, so the last
// failing name is reported. With zoom and size, size fails first and zoom last. A read-only
// property reports "Failed setting property". A non-string value such as 1 is still tried. An
// unparsable or empty body gets no property field.
TEST_F(ConfigurationHandler, PostSetsPropertiesAndNamesTheLastFailure) {
    struct Case {
        std::string body, document;
    } cases[] = {
        {"{\"size\":\"12\",\"name\":\"front\"}", "{\"status\":\"OK\"}"},
        {"{}", "{\"status\":\"OK\"}"},
        {"{\"size\":\"x\"}", "{\"status\":\"Invalid property value\",\"property\":\"size\"}"},
        {"{\"zoom\":1}", "{\"status\":\"Unknown property\",\"property\":\"zoom\"}"},
        {"{\"serial\":\"S2\"}", "{\"status\":\"Failed setting property\",\"property\":\"serial\"}"},
        // Name order: "zoom" fails after "size".
        {"{\"zoom\":1,\"size\":\"x\"}", "{\"status\":\"Unknown property\",\"property\":\"zoom\"}"},
        {"{\"a\\\"b\":1}", "{\"status\":\"Unknown property\",\"property\":\"a\\\"b\"}"},
        {"not json", "{\"status\":\"Invalid JSON object\"}"},
        {"", "{\"status\":\"Invalid JSON object\"}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call("POST", c.body), Reply(c.document)) << c.body;
    // Across all the cases only the first one changed anything: it set name then size, and the
    // later failures left the values alone.
    EXPECT_EQ(settable->values["size"], "12");
    EXPECT_EQ(settable->values["name"], "front");
    EXPECT_EQ(settable->values["serial"], "S1");
    EXPECT_EQ(settable->setOrder, (std::vector<std::string>{"name", "size"}));
}

TEST_F(ConfigurationHandler, GetAnswersThePropertiesAndOtherMethodsAreRefused) {
    // GET lists every property in name order inside config.
    EXPECT_EQ(Call("GET", ""),
              Reply("{\"status\":\"OK\",\"config\":{\"name\":\"cam\",\"serial\":\"S1\",\"size\":"
                    "\"10\"}}"));
    // A value holding a NUL reaches the client whole, as long as announced.
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the literal; a plain char pointer would end the text
    // there.
    ASSERT_EQ(Call("POST", "{\"name\":\"a\0b\"}"s), Reply("{\"status\":\"OK\"}"));
    EXPECT_EQ(Call("GET", ""), Reply("{\"status\":\"OK\",\"config\":{\"name\":\"a\0b\",\"serial\":"
                                     "\"S1\",\"size\":\"10\"}}"s));
    for (const char* method : {"PUT", "DELETE", "OPTIONS"}) {
        // Methods other than GET and POST get a 405 whose Allow lists both.
        EXPECT_EQ(Call(method, "{}"),
                  "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, POST\r\nContent-Type: "
                  "text/plain\r\nConnection: close\r\n\r\nMethod Not Allowed")
            << method;
    }
}

}  // namespace
