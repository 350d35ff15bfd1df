/*
 * Checks that plainFunccode reads a funccode name only from the exact bare document form and
 * leaves everything else to the JSON reader. It also checks that convertString2json gives the
 * reader's own value for such documents.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "core/PlainFunccode.h"
#include "core/Process.h"

namespace {

// The reader the SDK uses for every other text, with its default settings.
Json::Value ReaderValue(const std::string& text) {
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

TEST(PlainFunccode, OnlyTheBareDocumentIsRead) {
    const struct {
        const char* text;
        const char* name;  // null: left to the reader
    } cases[] = {
        {R"({"funccode":"heart_beat"})", "heart_beat"},
        {R"({"funccode":"Open_Dev2"})", "Open_Dev2"},
        {R"({"funccode":""})", nullptr},
        {R"({"funccode":"heart_beat"} )", nullptr},
        {R"( {"funccode":"heart_beat"})", nullptr},
        {R"({"funccode":"heart\u005fbeat"})", nullptr},
        {R"({"funccode":"heart beat"})", nullptr},
        {R"({"funccode":"heart_beat","x":1})", nullptr},
        {R"({"funccode" : "heart_beat"})", nullptr},
        {R"({"funccode":"héart"})", nullptr},
        {R"({"funccode":"heart_beat")", nullptr},
        {"", nullptr},
    };
    // Only the exact bare form is read. An empty name, spaces anywhere, an escape, a space or
    // non-ASCII byte in the name, another member, a missing brace and empty text are all refused.
    for (const auto& c : cases) {
        // Starting from "untouched" shows that a refused text leaves the name as it was.
        std::string name = "untouched";
        EXPECT_EQ(plainFunccode(c.text, name), c.name != nullptr) << c.text;
        EXPECT_EQ(name, c.name != nullptr ? c.name : "untouched") << c.text;
    }
    std::string name;
    EXPECT_FALSE(plainFunccode(nullptr, name));
}

// A document read without the reader is the value the reader gives.
TEST(PlainFunccode, ConvertedDocumentEqualsTheReadersValue) {
    for (const std::string text :
         {R"({"funccode":"heart_beat"})", R"({"funccode":"add_filter_dev"})"}) {
        Json::Value value;
        ASSERT_EQ(convertString2json(text.c_str(), value), 0);
        EXPECT_EQ(value, ReaderValue(text)) << text;
        // Member names are compared too, so the direct conversion must also yield the same keys in
        // the same order.
        EXPECT_EQ(value.getMemberNames(), ReaderValue(text).getMemberNames()) << text;
    }
}

}  // namespace
