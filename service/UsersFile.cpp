/*
 * Parses one users-file line of the form name:realm:hash[:level] into a name and a WebUser. The
 * line is accepted only when its realm equals domain and the hash field is 32 characters long.
 */
#include "UsersFile.h"

#include <cerrno>
#include <cstdlib>

bool ParseUsersLine(const std::string& line, const std::string& domain, std::string& name,
                    WebUser& user) {
    if (line.size() > kMaxUsersLine) return false;
    const size_t first = line.find(':');
    if (first == std::string::npos) return false;
    const size_t second = line.find(':', first + 1);
    if (second == std::string::npos) return false;

    const std::string realm = line.substr(first + 1, second - first - 1);
    // Trailing blanks and line ends are stripped from the hash-and-level part only; the name and
    // realm keep theirs.
    std::string rest = line.substr(second + 1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r' ||
                             rest.back() == '\n')) {
        rest.pop_back();
    }

    int group = 0;
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        // A decimal number as the C library reads one: leading blanks and a
        // sign allowed, anything after the digits left.
        const std::string text = rest.substr(colon + 1);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        // A level outside 1..3, or one with no digits, leaves group at 0, so the default below
        // applies: ":7" gives 1, or 3 for admin.
        if (end != text.c_str() && errno != ERANGE && value >= 1 && value <= 3) {
            group = static_cast<int>(value);
        }
        // Drops the level so rest holds only the hash.
        rest.erase(colon);
    }
    // 32 is the length of an MD5 hex digest, and the realm must match exactly.
    if (rest.size() != 32 || realm != domain) return false;

    // The name is everything before the first colon and may be empty.
    name = line.substr(0, first);
    if (group == 0) group = name == "admin" ? 3 : 1;
    user.ha1 = rest;
    user.group = static_cast<UserGroup>(group);
    return true;
}
