/*
 * Checks that kqjson::writeCompact appends the same text as the stream writer (StreamWriterText)
 * for fixed documents and for 2000 seeded random ones. It also checks that writeCompact refuses
 * documents holding a real number or a kept comment and leaves the output string unchanged.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "StreamWriterText.h"
#include "core/CompactJson.h"

namespace {

// The "prefix:" start checks that writeCompact appends rather than overwrites; only the appended
// part is returned.
std::string CompactText(const Json::Value& value) {
    std::string text = "prefix:";
    EXPECT_TRUE(kqjson::writeCompact(value, text));
    EXPECT_EQ(text.compare(0, 7, "prefix:"), 0) << "what was in the string is kept";
    return text.substr(7);
}

// All 256 byte values, NUL included, built with the begin/end constructor so that the NUL does not
// end the string.
Json::Value EveryByteString() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return Json::Value(bytes.data(), bytes.data() + bytes.size());
}

struct Case {
    const char* name;
    Json::Value value;
};

std::vector<Case> Cases() {
    Json::Value result(Json::objectValue);
    result["result"] = 0;
    result["msg"] = "成功";
    Json::Value nested(Json::objectValue);
    nested["data"][0]["id"] = 9;
    nested["data"][0]["name"] = "KQUSBDevice";
    nested["data"][1] = Json::Value(Json::arrayValue);
    nested["data"][2] = Json::Value(Json::objectValue);
    nested["data"][3] = Json::Value();
    nested["flag"] = true;
    nested["off"] = false;
    // "Zebra" must come before "a", because upper-case bytes sort first.
    nested["Zebra"] = "upper case sorts first";
    nested["a"] = "quote \" backslash \\ slash / tab \t newline \n";
    Json::Value keys(Json::objectValue);
    // Byte order puts "a" before "a\0b" before "ab", since '\0' sorts below 'b'.
    const std::string nulKey("a\0b", 3);
    keys[nulKey] = 1;
    keys["a"] = 2;
    keys["ab"] = 3;
    keys["\xe5\x8f\xb7"] = 4;
    keys["\x01\x7f"] = 5;
    Json::Value numbers(Json::arrayValue);
    // The extreme values of each integer kind, which must come out exactly as the stream writer
    // writes them.
    numbers.append(Json::Value(Json::Int64(INT64_MIN)));
    numbers.append(Json::Value(Json::Int64(INT64_MAX)));
    numbers.append(Json::Value(Json::UInt64(UINT64_MAX)));
    numbers.append(Json::Value(INT_MIN));
    numbers.append(Json::Value(0u));
    numbers.append(Json::Value(-1));
    Json::Value bytes(Json::objectValue);
    bytes["all"] = EveryByteString();
    // Invalid UTF-8 must still match the stream writer byte for byte.
    bytes["invalid utf-8"] = "\xff\xfe\xc3";
    return {
        {"result_document", result},
        {"nested_document", nested},
        {"keys_in_byte_order", keys},
        {"integers_at_their_limits", numbers},
        {"every_byte_value", bytes},
        {"empty_object", Json::Value(Json::objectValue)},
        {"empty_array", Json::Value(Json::arrayValue)},
        {"null", Json::Value()},
        {"lone_string", Json::Value("text")},
        {"empty_string", Json::Value("")},
    };
}

class CompactJsonTest : public testing::TestWithParam<Case> {};

TEST_P(CompactJsonTest, WritesWhatTheStreamWriterWrites) {
    EXPECT_EQ(CompactText(GetParam().value), StreamWriterText(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Documents, CompactJsonTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             // Each instance takes its test name from Case::name.
                             return param.param.name;
                         });

// Random documents of every kind but reals, against the reference writer.
TEST(CompactJson, RandomDocumentsMatchTheStreamWriter) {
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(20261213);
    const auto text = [&random] {
        std::string s;
        const int length = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < length; ++i) {
            s.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
        }
        return s;
    };
    std::function<Json::Value(int)> make = [&](int depth) -> Json::Value {
        // From depth 4 on only choices 0 to 4 (scalars) can be drawn, so the nesting ends.
        switch (std::uniform_int_distribution<int>(0, depth > 3 ? 4 : 6)(random)) {
            case 0:
                return Json::Value();
            case 1:
                // mt19937 yields 0 to 2^32-1, so subtracting 2^31 covers -2^31 to 2^31-1.
                return Json::Value(static_cast<Json::Int64>(random()) - Json::Int64(1LL << 31));
            case 2:
                // Shifting by 20 gives unsigned values up to 52 bits, beyond the 32-bit range.
                return Json::Value(static_cast<Json::UInt64>(random()) << 20);
            case 3:
                return Json::Value(random() % 2 == 0);
            case 4: {
                const std::string s = text();
                return Json::Value(s.data(), s.data() + s.size());
            }
            case 5: {
                Json::Value array(Json::arrayValue);
                for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
                    array.append(make(depth + 1));
                }
                return array;
            }
            default: {
                Json::Value object(Json::objectValue);
                for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
                    // A random key can repeat; the later assignment then replaces the earlier
                    // value.
                    object[text()] = make(depth + 1);
                }
                return object;
            }
        }
    };
    for (int round = 0; round < 2000; ++round) {
        const Json::Value value = make(0);
        // ASSERT stops at the first round that differs and reports it.
        ASSERT_EQ(CompactText(value), StreamWriterText(value)) << "round " << round;
    }
}

TEST(CompactJson, LeavesRealsAndCommentsToTheStreamWriter) {
    Json::Value real(Json::objectValue);
    real["a"] = 1;
    // One real nested in an array is enough for the whole document to be refused.
    real["b"][0] = 0.5;
    std::string out = "kept";
    EXPECT_FALSE(kqjson::writeCompact(real, out));
    EXPECT_EQ(out, "kept");

    Json::Value parsed;
    std::istringstream text("{\"funccode\":\"x\" /* note */}");
    // The reader with default settings keeps the comment, and the comment alone makes writeCompact
    // refuse the document.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &parsed, nullptr));
    EXPECT_FALSE(kqjson::writeCompact(parsed, out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
