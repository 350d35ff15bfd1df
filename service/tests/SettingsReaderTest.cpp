/*
 * Tests ReadSettings, which reads arguments as name-value pairs onto a ServiceSettings that
 * SetDefaultSettings filled first. It returns a SettingsRequest holding the action to take, an
 * error text, the arguments it passed over and any user to add. ReadArgs prepends a program name,
 * as argv would hold one, and uses 12531 as the default port for every read. The tests cover
 * values set, defaults kept, errors naming the setting, ignored arguments, commands, a config file
 * applied in order with the command line, and the help text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SettingsReader.h"
#include "support/TestHttp.h"

namespace {

using Action = SettingsRequest::Action;

// Keeps the filled settings and the returned request together, so a test can check both after one
// call.
struct Read {
    ServiceSettings settings;
    SettingsRequest request;
};

// args is taken by value so the program name can be inserted without touching the caller's list.
// args.data() stays valid through the call because the vector is not changed after the insertion.
Read ReadArgs(std::vector<const char*> args) {
    args.insert(args.begin(), "devhttpd");
    Read read;
    SetDefaultSettings(read.settings, 12531);
    read.request = ReadSettings(read.settings, static_cast<int>(args.size()), args.data());
    return read;
}

TEST(SettingsReader, ArgumentsSetTheirSettings) {
    const Read read = ReadArgs(
        {"http_bind", "127.0.0.1", "http_port", "9000", "api_level", "2", "users_file", "/etc/u",
         "allow_origin", "http://A.example, https://b.example:8443", "max_body_bytes", "4096",
         "idle_timeout_ms", "250", "max_connections", "8", "port_file", "/run/devhttpd.port"});
    ASSERT_EQ(read.request.action, Action::Serve) << read.request.error;
    const ServiceSettings& s = read.settings;
    EXPECT_EQ(s.httpBind, "127.0.0.1");
    EXPECT_EQ(s.httpPort, 9000);
    EXPECT_EQ(s.apiLevel, UserGroup::Power);
    EXPECT_EQ(s.htRealmFile, "/etc/u");
    EXPECT_EQ(s.allowedOrigins,
              (std::vector<std::string>{"http://a.example", "https://b.example:8443"}));
    EXPECT_EQ(s.limits.bodyBytes, 4096u);
    EXPECT_EQ(s.limits.idleTime, std::chrono::milliseconds(250));
    EXPECT_EQ(s.limits.connections, 8u);
    EXPECT_EQ(s.portFile, "/run/devhttpd.port");
    EXPECT_EQ(s.limits.headerBytes, WebLimits().headerBytes);
}

// Port 70000 is stored as given, with no range check on this path. Every other setting stays at
// its default: an empty bind address, api level Anyone, no origins and no port file.
TEST(SettingsReader, WithoutNewSettingsEverythingKeepsItsDefault) {
    const Read read = ReadArgs({"http_port", "70000"});
    ASSERT_EQ(read.request.action, Action::Serve);
    EXPECT_EQ(read.settings.httpPort, 70000);
    EXPECT_TRUE(read.settings.httpBind.empty());
    EXPECT_EQ(read.settings.apiLevel, UserGroup::Anyone);
    EXPECT_TRUE(read.settings.allowedOrigins.empty());
    EXPECT_TRUE(read.settings.portFile.empty());
    EXPECT_EQ(read.settings.limits.connections, WebLimits().connections);
}

// Bad values include a host name or an octet above 255 for http_bind, a level above 3 or with
// trailing text, an origin without a scheme, with a path or empty after a comma, and a zero,
// negative or overflowing byte count. Exponent notation for a time is also bad. A setting given
// last with no value says it "needs a value", and a missing config file is named by its path.
TEST(SettingsReader, ErrorsNameTheSetting) {
    struct Case {
        std::vector<const char*> args;
        std::string named;
    } cases[] = {
        {{"http_bind", "localhost"}, "\"http_bind\""},
        {{"http_bind", "300.1.1.1"}, "\"http_bind\""},
        {{"api_level", "4"}, "\"api_level\""},
        {{"api_level", "1x"}, "\"api_level\""},
        {{"api_level"}, "\"api_level\" needs a value"},
        {{"allow_origin", "example.com"}, "\"allow_origin\""},
        {{"allow_origin", "http://a.example/path"}, "\"allow_origin\""},
        {{"allow_origin", ","}, "\"allow_origin\""},
        {{"max_body_bytes", "0"}, "\"max_body_bytes\""},
        {{"max_body_bytes", "-1"}, "\"max_body_bytes\""},
        {{"max_body_bytes", "99999999999999999999999"}, "\"max_body_bytes\""},
        {{"header_timeout_ms", "1e3"}, "\"header_timeout_ms\""},
        {{"config", "/nonexistent/devhttpd.conf"}, "/nonexistent/devhttpd.conf"},
        {{"config"}, "\"config\" needs a value"},
        {{"port_file", ""}, "\"port_file\""},
        {{"port_file"}, "\"port_file\" needs a value"},
    };
    for (const Case& c : cases) {
        const Read read = ReadArgs(c.args);
        EXPECT_EQ(read.request.action, Action::Error) << c.named;
        EXPECT_NE(read.request.error.find(c.named), std::string::npos) << read.request.error;
    }
}

// Arguments that name no setting are passed over one by one, so the next
// argument is read as an argument again.
TEST(SettingsReader, UnknownArgumentsAreIgnoredAlone) {
    // Setting names match case-sensitively, so "HTTP_PORT" is ignored and its value then counts as
    // a stray argument. A misspelled name such as "http_bnd" leaves both words ignored the same
    // way.
    struct Case {
        std::vector<const char*> args;
        int port;
        std::vector<std::string> ignored;
    } cases[] = {
        {{"verbose", "http_port", "9000"}, 9000, {"verbose"}},
        {{"http_port", "9000", "extra"}, 9000, {"extra"}},
        {{"9000"}, 12531, {"9000"}},
        {{"http_bnd", "127.0.0.1"}, 12531, {"http_bnd", "127.0.0.1"}},
        {{"a", "b", "http_port", "9001", "c"}, 9001, {"a", "b", "c"}},
        {{"HTTP_PORT", "9000"}, 12531, {"HTTP_PORT", "9000"}},
    };
    for (const Case& c : cases) {
        const Read read = ReadArgs(c.args);
        EXPECT_EQ(read.request.action, Action::Serve) << c.args[0] << read.request.error;
        EXPECT_EQ(read.settings.httpPort, c.port) << c.args[0];
        EXPECT_EQ(read.request.ignored, c.ignored) << c.args[0];
        EXPECT_TRUE(read.settings.httpBind.empty()) << c.args[0];
    }
}

// Help and version win over other arguments, but settings read before them still apply: "-h" after
// http_port 9000 leaves port 9000. http_port with no value keeps the default, a non-numeric value
// sets port 0 instead of failing, and the last http_port given wins.
TEST(SettingsReader, CommandsAndTheOldHttpPortReading) {
    struct Case {
        std::vector<const char*> args;
        Action action;
        int port;
    } cases[] = {
        {{"--help"}, Action::Help, 12531},
        {{"http_port", "9000", "-h"}, Action::Help, 9000},
        {{"--version", "nonsense"}, Action::Version, 12531},
        {{"adduser", "alice"}, Action::AddUser, 12531},
        {{"http_port"}, Action::Serve, 12531},
        {{"http_port", "x"}, Action::Serve, 0},
        {{"http_port", "9000", "http_port", "9001"}, Action::Serve, 9001},
        // The value after "http_port" is taken whatever it is; the scan goes on after it.
        {{"http_port", "http_port", "9000"}, Action::Serve, 0},
    };
    for (const Case& c : cases) {
        const Read read = ReadArgs(c.args);
        EXPECT_EQ(read.request.action, c.action) << c.args[0];
        EXPECT_EQ(read.settings.httpPort, c.port) << c.args[0];
    }
    // The user argument is kept whole, level suffix included, for the add-user action to read.
    EXPECT_EQ(ReadArgs({"adduser", "bob:2"}).request.newUser, "bob:2");
}

// The file is applied at its place among the arguments. Port 1 before it is overridden by the
// file's 9100, which the later 9200 overrides again. Lines are trimmed of spaces, blank lines and
// lines whose first non-space character is # are skipped, and a CR before the newline is dropped.
TEST(SettingsReader, ConfigFileAppliesWhereItStands) {
    ScratchDir dir;
    dir.write("good.conf",
              "# comment\n\n  http_bind = 127.0.0.1  \nhttp_port=9100\r\n"
              "allow_origin = http://kiosk.local\n   # indented comment\n");
    const std::string good = dir.path() + "/good.conf";
    Read read = ReadArgs({"http_port", "1", "config", good.c_str(), "http_port", "9200"});
    ASSERT_EQ(read.request.action, Action::Serve) << read.request.error;
    EXPECT_EQ(read.settings.httpBind, "127.0.0.1");
    EXPECT_EQ(read.settings.httpPort, 9200);
    EXPECT_EQ(read.settings.allowedOrigins, std::vector<std::string>{"http://kiosk.local"});

    // Errors inside a file read as path:line: message, with lines counted from 1. Unlike on the
    // command line, an unknown name in a file is an error. A file may not name another config, and
    // a 5000-character line is refused as too long.
    struct Case {
        std::string text, named;
    } cases[] = {
        {"http_port = 9000\nhttp_prot = 9001\n", ":2: unknown setting \"http_prot\""},
        {"http_port 9000\n", ":1: expected \"name = value\""},
        {"config = other.conf\n", ":1: a config file cannot name another"},
        {"api_level = 7\n", ":1: setting \"api_level\""},
        {std::string(5000, 'x') + "\n", ":1: file or line too long"},
    };
    for (const Case& c : cases) {
        dir.write("bad.conf", c.text);
        const std::string bad = dir.path() + "/bad.conf";
        read = ReadArgs({"config", bad.c_str()});
        EXPECT_EQ(read.request.action, Action::Error) << c.named;
        EXPECT_NE(read.request.error.find(bad + c.named), std::string::npos) << read.request.error;
    }
}

TEST(SettingsReader, PackagedConfigurationParses) {
    Read read = ReadArgs({"config", PACKAGED_CONFIG});
    ASSERT_EQ(read.request.action, Action::Serve) << read.request.error;
    EXPECT_EQ(read.settings.httpBind, "127.0.0.1");
    EXPECT_EQ(read.settings.httpPort, 12531);
}

// Each setting appears on a line indented by two spaces with its argument placeholder. Defaults
// come from the settings passed in, such as 12531 for the port, 1048576 for max_body_bytes and
// 5000 for idle_timeout_ms. Unset values read "every interface", "*" or "none".
TEST(SettingsReader, HelpListsEverySettingWithItsDefault) {
    ServiceSettings defaults;
    SetDefaultSettings(defaults, 12531);
    const std::string help = SettingsHelp(defaults);
    for (const char* line : {"  http_port PORT\n", "(default: 12531)", "  http_bind ADDRESS\n",
                             "(default: every interface)", "  api_level 0-3\n",
                             "  users_file FILE\n", "  allow_origin *|ORIGIN,...\n", "(default: *)",
                             "  config FILE\n", "  max_body_bytes BYTES\n", "(default: 1048576)",
                             "  idle_timeout_ms MS\n", "(default: 5000)", "  max_connections N\n",
                             "  port_file FILE\n", "(default: none)", "adduser USER[:LEVEL]"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

}  // namespace
