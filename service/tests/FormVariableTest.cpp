/*
 * Checks FindFormVariable against a table of form texts. The cases show that the first pair whose
 * name matches wins, that names match without regard to case, and that bytes after a NUL still
 * count. The value is decoded, with "+" as a space and malformed escapes left as written, and the
 * output is left alone when no pair matches.
 */
#include <gtest/gtest.h>

#include <string>

#include "FormVariable.h"

namespace {

using namespace std::string_literals;

TEST(FormVariable, FirstPairWithTheNameGivesTheDecodedValue) {
    const struct {
        std::string source, name;
        bool found;
        std::string value;
    } cases[] = {
        {"name=a%20b&x=1", "name", true, "a b"},
        {"x=1&NAME=first+second&name=2", "name", true, "first second"},
        {"na=1&names=2&name=3", "name", true, "3"},
        {"name&name=", "name", true, ""},
        {"x=%zz%4", "x", true, "%zz%4"},
        {"x=1", "", false, ""},
        {"xname=1", "name", false, ""},
        {"", "name", false, ""},
        // Names differ after a NUL; a C string comparison would stop at it.
        {"a\0c=1"s, "a\0b"s, false, ""},
        {"a\0B=1"s, "A\0b"s, true, "1"},
    };
    for (const auto& c : cases) {
        // The value is preset so that a miss can be seen to leave the output untouched.
        std::string value = "unchanged";
        ASSERT_EQ(FindFormVariable(c.source, c.name, value), c.found) << c.source;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.source;
    }
}

}  // namespace
