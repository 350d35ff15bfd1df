/*
 * Adds a user to a digest-auth users file. The password is read from standard input, with echo off
 * and asked twice when a terminal is attached. MakeUsersLine checks the name, the optional level
 * and the password length, then builds name:realm:HA1[:level]. RunAddUser prints that line or
 * appends it to the file, and reports any failure on stderr with status 1.
 */
#include "AddUser.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "UsersFile.h"
#include "XWebServer.h"
#include "base/UniqueFd.h"

namespace {

// Both limits count bytes. The error text spells out 64, so it must change along with kMaxName.
constexpr size_t kMaxName = 64;
constexpr size_t kMaxPassword = 256;

// One line from standard input, echo off while a terminal is there.
bool ReadSecretLine(const char* prompt, std::string& secret) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    const bool read = static_cast<bool>(std::getline(std::cin, secret));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // Echo was off, so the Enter key left no newline.
        std::fputs("\n", stderr);
    }
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return read;
}

}  // namespace

bool MakeUsersLine(const std::string& entry, const std::string& realm, const std::string& password,
                   std::string& line, std::string& error) {
    // Only the first colon splits. "alice:2" gives name alice and level 2, "alice" has no level,
    // and "alice:" has an empty level that fails the level check. A name takes any byte above 0x20
    // except 0x7f and the double quote.
    const size_t colon = entry.find(':');
    const std::string name = entry.substr(0, colon);
    const std::string level = colon == std::string::npos ? "" : entry.substr(colon + 1);
    const bool printable = !name.empty() && name.size() <= kMaxName &&
                           name.find_first_of(" \t\":") == std::string::npos &&
                           std::all_of(name.begin(), name.end(),
                                       [](unsigned char c) { return c > 0x20 && c != 0x7f; });
    if (!printable) {
        error = "user name \"" + name + "\": 1 to 64 characters, no space, quote or colon";
        return false;
    }
    if (colon != std::string::npos && (level.size() != 1 || level[0] < '1' || level[0] > '3')) {
        error = "user level \"" + level + "\" is not 1, 2 or 3";
        return false;
    }
    if (password.empty() || password.size() > kMaxPassword) {
        error = "the password must have 1 to " + std::to_string(kMaxPassword) + " characters";
        return false;
    }
    // The level is appended only when given. The length is checked after hashing because the HA1
    // adds to it.
    line = name + ":" + realm + ":" + XWebServer::CalculateDigestAuthHa1(name, realm, password);
    if (!level.empty()) line += ":" + level;
    if (line.size() > kMaxUsersLine) {
        error = "the line would be longer than a users file may hold";
        return false;
    }
    return true;
}

int RunAddUser(const std::string& entry, const std::string& realm, const std::string& usersFile) {
    std::string password;
    if (!ReadSecretLine("Password: ", password)) {
        std::fprintf(stderr, "devhttpd: no password given\n");
        return 1;
    }
    // Confirmation is asked only on a terminal; piped input supplies a single line.
    if (isatty(STDIN_FILENO) != 0) {
        std::string again;
        if (!ReadSecretLine("Password again: ", again) || again != password) {
            std::fprintf(stderr, "devhttpd: the passwords differ\n");
            return 1;
        }
    }
    std::string line, error;
    if (!MakeUsersLine(entry, realm, password, line, error)) {
        std::fprintf(stderr, "devhttpd: %s\n", error.c_str());
        return 1;
    }
    line += "\n";
    if (usersFile.empty()) {
        std::fputs(line.c_str(), stdout);
        return 0;
    }
    // A later line for the same name replaces an earlier one when the file is read.
    const kqbase::UniqueFd fd(
        open(usersFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640));
    // O_APPEND puts the line at the end of the file, and a short write counts as failure. errno is
    // saved before fprintf can change it.
    const bool written = fd.valid() && write(fd.get(), line.data(), line.size()) ==
                                           static_cast<ssize_t>(line.size());
    const int saved = errno;
    if (!written) {
        std::fprintf(stderr, "devhttpd: cannot write users file \"%s\": %s\n", usersFile.c_str(),
                     std::strerror(saved));
        return 1;
    }
    std::fprintf(stderr, "devhttpd: user added to %s\n", usersFile.c_str());
    return 0;
}
