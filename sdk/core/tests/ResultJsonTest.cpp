/*
 * Holds the result-document writers to exact bytes. It covers a table of cases for each writer
 * form, the returned code, the size of the code table, the cut of long caller messages in the data
 * writer, and the hand-built code-and-message text compared with jsoncpp's stream writer over
 * every table code and awkward messages. It also checks json2string's compact and styled forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "StreamWriterText.h"
#include "core/ResultJson.h"

namespace {

std::string write(int (*fn)(char*)) {
    // The 'x' fill means a missing terminator would show up as extra text in the comparison.
    std::vector<char> out(4096, 'x');
    fn(out.data());
    return out.data();
}

struct DocCase {
    const char* name;
    int (*writer)(char*);
    const char* expected;
};

// Keys appear in byte order; a code outside the table drops msg, while a table entry with an empty
// message still writes msg.
const DocCase kDocCases[] = {
    {"success", [](char* o) { return result_json_code(0, o, ""); }, R"({"msg":"成功","result":0})"},
    {"caller message appended",
     [](char* o) { return result_json_code(13, o, "传入Json数据无效，无法转换"); },
     R"({"msg":"无效数据传入Json数据无效，无法转换","result":13})"},
    {"code not in table drops msg", [](char* o) { return result_json_code(3, o, "ignored"); },
     R"({"result":3})"},
    {"negative code", [](char* o) { return result_json_code(-5, o, "x"); }, R"({"result":-5})"},
    {"empty table message", [](char* o) { return result_json_code(1153, o, "x"); },
     R"({"msg":"x","result":1153})"},
    {"empty table message alone", [](char* o) { return result_json_code(1153, o, ""); },
     R"({"msg":"","result":1153})"},
    {"null data value stays", [](char* o) { return result_json_code(0, o, Json::Value(), ""); },
     R"({"data":null,"msg":"成功","result":0})"},
    {"text data", [](char* o) { return result_json_code(1167, o, const_cast<char*>("d"), ""); },
     R"({"data":"d","msg":"设备未连接","result":1167})"},
    {"escapes quotes and backslashes", [](char* o) { return result_json_code(0, o, "a\"b\\c"); },
     R"({"msg":"成功a\"b\\c","result":0})"},
    {"uuid writer keys in byte order",
     [](char* o) { return result_json_code(0, o, 7, "s-1", Json::Value(1), ""); },
     R"({"data":1,"msg":"成功","result":0,"suuid":"s-1","uuid":7})"},
    {"uuid writer, code not in table", [](char* o) { return result_json_code(9, o, 7, "s", ""); },
     R"({"result":9,"suuid":"s","uuid":7})"},
    {"result_json takes the message unchanged",
     [](char* o) { return result_json(3, o, "自由文本"); }, R"({"msg":"自由文本","result":3})"},
    {"result_json with data",
     [](char* o) { return result_json(0, o, "m", Json::Value(Json::arrayValue)); },
     R"({"data":[],"msg":"m","result":0})"},
};

void PrintTo(const DocCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultDocument : public ::testing::TestWithParam<DocCase> {};

TEST_P(ResultDocument, IsWrittenByteForByte) {
    EXPECT_EQ(write(GetParam().writer), GetParam().expected);
}

// gtest names may hold only letters, digits and underscores, so every other byte of the case name
// becomes '_'.
INSTANTIATE_TEST_SUITE_P(Writers, ResultDocument, ::testing::ValuesIn(kDocCases),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(ResultDocumentTest, ReturnsTheCodeItWasGiven) {
    char out[256];
    EXPECT_EQ(result_json_code(1167, out, ""), 1167);
    EXPECT_EQ(result_json(-3, out, ""), -3);
}

TEST(ResultDocumentTest, TableHasItsFortyNineEntries) {
    EXPECT_EQ(BaseCode().size(), 49u);
    EXPECT_EQ(BaseCode().at(57358), "未知错误代码");
    EXPECT_EQ(BaseCode().at(23), "数据错误（循环冗余检查）");
}

// The data writer passes the caller message through a 255-byte work area: it
// keeps at most 254 bytes of it, cut at a character boundary, after the whole
// table message. The other writers keep the caller message whole.
TEST(ResultDocumentTest, LongMessageOfDataWriterIsCutWithinItsArea) {
    // Parses the written document back and returns msg, so the check is on the decoded text.
    const auto msgOf = [](const std::function<void(char*)>& writer) {
        std::vector<char> out(8192);
        writer(out.data());
        Json::Value doc;
        Json::Reader().parse(out.data(), doc);
        return doc["msg"].asString();
    };
    const std::string ascii(300, 'a');
    std::string wide;
    // Each 长 is three UTF-8 bytes, so 254 bytes hold 84 whole characters (252 bytes) and the
    // partial 85th is dropped.
    for (int i = 0; i < 200; ++i) wide += "长";

    EXPECT_EQ(msgOf([&](char* o) { result_json_code(0, o, Json::Value(), ascii.c_str()); }),
              "成功" + ascii.substr(0, 254));
    EXPECT_EQ(msgOf([&](char* o) { result_json_code(0, o, Json::Value(), wide.c_str()); }),
              "成功" + wide.substr(0, 252))
        << "no UTF-8 sequence is cut";
    // The code-and-message and uuid writers keep all 300 bytes.
    EXPECT_EQ(msgOf([&](char* o) { result_json_code(0, o, ascii.c_str()); }), "成功" + ascii);
    EXPECT_EQ(msgOf([&](char* o) { result_json_code(0, o, 1, "s", Json::Value(), ascii.c_str()); }),
              "成功" + ascii);
}

// The code-and-message writer builds its text by hand; for every table code,
// codes outside the table, and messages with quotes, controls and bytes that
// are no UTF-8, it must write what the stream writer writes for the document.
TEST(ResultDocumentTest, CodeWriterMatchesTheStreamWriter) {
    // The extremes of int and codes outside the table join every table code.
    std::vector<int> codes = {-1, 3, 65535, INT32_MIN, INT32_MAX};
    for (const auto& entry : BaseCode()) codes.push_back(entry.first);
    // Besides escapes and control bytes, the last two messages are not valid UTF-8, and one of
    // them ends in a cut sequence.
    const std::string messages[] = {
        "", "x", "成功", "\"\\/\b\f\n\r\t\x01\x1f\x7f", "\xff\xfe", "cut \xe6\x88"};
    for (int code : codes) {
        for (const std::string& msg : messages) {
            Json::Value doc(Json::objectValue);
            doc["result"] = code;
            const auto it = BaseCode().find(code);
            // The reference document gets msg only for a table code, matching the writer's rule.
            if (it != BaseCode().end()) doc["msg"] = it->second + msg;
            std::vector<char> out(4096, 'x');
            EXPECT_EQ(result_json_code(code, out.data(), msg.c_str()), code);
            EXPECT_EQ(std::string(out.data()), StreamWriterText(doc)) << code << " " << msg;
        }
    }
}

TEST(JsonTextTest, CompactAndStyled) {
    Json::Value v;
    v["b"] = 1;
    v["a"] = "é";
    char out[256];
    json2string(out, v, false);
    // Keys come out sorted, and non-ASCII text stays unescaped in the compact form.
    EXPECT_STREQ(out, R"({"a":"é","b":1})");
    json2string(out, v, true);
    EXPECT_NE(std::string(out).find('\n'), std::string::npos);
}

}  // namespace
