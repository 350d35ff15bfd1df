/*
 * Tests the users-file line format name:realm:hash with an optional :level, and how XWebServer
 * loads such a file. ParseUsersLine accepts a line only for the given realm with a hash of exactly
 * 32 characters. LoadUsersFromFile returns how many accounts it took, matching lines against the
 * server's auth domain.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "UsersFile.h"
#include "XWebServer.h"
#include "support/TestHttp.h"

namespace {

// A hash of the length the parser demands; its value is never checked against a password in this
// file.
const std::string kHash(32, 'a');

// Without a level, the name admin gets Admin and any other name gets User. A level is read after
// leading spaces and a plus sign and stops at the first non-digit, so ":+3x" gives 3 and ":0002"
// gives 2. Values outside 1 to 3, such as 7, 12, -2, an empty field or an overflowing number, fall
// back to that default. Trailing whitespace is trimmed, and a 230-character name is refused.
TEST(UsersFile, Lines) {
    struct Case {
        std::string line;
        bool accepted;
        UserGroup group;
    } cases[] = {
        {"admin:lumorax:" + kHash, true, UserGroup::Admin},
        {"admin:lumorax:" + kHash + ":2", true, UserGroup::Power},
        {"alice:lumorax:" + kHash, true, UserGroup::User},
        {"alice:lumorax:" + kHash + ":3", true, UserGroup::Admin},
        {"alice:lumorax:" + kHash + ":7", true, UserGroup::User},
        {"alice:lumorax:" + kHash + ":", true, UserGroup::User},
        {"alice:lumorax:" + kHash + ": 2", true, UserGroup::Power},
        {"alice:lumorax:" + kHash + ":+3x", true, UserGroup::Admin},
        {"alice:lumorax:" + kHash + ":0002", true, UserGroup::Power},
        {"alice:lumorax:" + kHash + ":12", true, UserGroup::User},
        {"alice:lumorax:" + kHash + ":-2", true, UserGroup::User},
        {"admin:lumorax:" + kHash + ":99999999999999999999", true, UserGroup::Admin},
        {"alice:lumorax:" + kHash + " \t\r\n", true, UserGroup::User},
        {"alice:other:" + kHash, false, UserGroup::Anyone},
        {"alice:lumorax:" + kHash.substr(1), false, UserGroup::Anyone},
        {"alice:lumorax:" + kHash + "b", false, UserGroup::Anyone},
        {"alice:lumorax", false, UserGroup::Anyone},
        {"alice", false, UserGroup::Anyone},
        {"", false, UserGroup::Anyone},
        {std::string(230, 'n') + ":lumorax:" + kHash, false, UserGroup::Anyone},
    };
    for (const Case& c : cases) {
        std::string name;
        WebUser user;
        EXPECT_EQ(ParseUsersLine(c.line, "lumorax", name, user), c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(user.group, c.group) << c.line;
            EXPECT_EQ(user.ha1, kHash);
            EXPECT_EQ(name, c.line.substr(0, c.line.find(':')));
        }
    }
}

// Two of the four lines match, which shows the default domain is "lumorax". A missing file gives 0
// instead of an error. After SetAuthDomain("elsewhere") only bob's line matches.
TEST(UsersFile, LoadCountsAccountsOfTheConfiguredRealm) {
    ScratchDir dir;
    dir.write("users", "admin:lumorax:" + kHash + "\nbob:elsewhere:" + kHash +
                           "\nbroken line\ncarol:lumorax:" + kHash + ":2\n");
    XWebServer server;
    EXPECT_EQ(server.LoadUsersFromFile(dir.path() + "/users"), 2);
    EXPECT_EQ(server.LoadUsersFromFile(dir.path() + "/missing"), 0);
    server.SetAuthDomain("elsewhere");
    EXPECT_EQ(server.LoadUsersFromFile(dir.path() + "/users"), 1);
}

// The fixed hex value pins the hash of name, realm and password joined by colons.
TEST(UsersFile, HashOfNameRealmPassword) {
    EXPECT_EQ(XWebServer::CalculateDigestAuthHa1("alice", "lumorax", "secret"),
              "34c72663b8ff5dc05999e17072fac62b");
}

}  // namespace
