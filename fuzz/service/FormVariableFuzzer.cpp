// Query strings and urlencoded bodies of any content, searched for a name as a
// handler asks for a variable: the value found is the decoded value of the first
// pair with that name (ASCII letters in any case), never longer than its pair,
// and a search that finds nothing leaves the value as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FormVariable.h"
#include "RequestTarget.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::vector<std::string> Pairs(const std::string& source) {
    std::vector<std::string> pairs;
    size_t start = 0;
    for (;;) {
        const size_t end = source.find('&', start);
        pairs.push_back(source.substr(start, end - start));
        if (end == std::string::npos) return pairs;
        start = end + 1;
    }
}

}  // namespace

// Input: a first byte gives the length of the name that follows; the rest is the
// query or body. Without a first byte the whole input is the source.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nameSize = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
    const std::string name = input.substr(size > 0 ? 1 : 0, nameSize);
    const std::string source = input.substr(size > 0 ? 1 + nameSize : 0);

    std::string value = "unchanged";
    const bool found = FindFormVariable(source, name, value);

    const std::string* match = nullptr;
    std::vector<std::string> pairs = Pairs(source);
    for (const std::string& pair : pairs) {
        if (!name.empty() && pair.size() > name.size() && pair[name.size()] == '=' &&
            SameName(pair.substr(0, name.size()), name)) {
            match = &pair;
            break;
        }
    }
    if (match == nullptr) {
        check(!found && value == "unchanged");
        return 0;
    }
    check(found);
    const std::string raw = match->substr(name.size() + 1);
    check(value.size() <= raw.size());
    check(value == PercentDecode(raw, true));

    // The same pair is found by the name in the other case, and by itself alone.
    std::string upper = name;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    std::string again;
    check(FindFormVariable(source, upper, again) && again == value);
    check(FindFormVariable(*match, name, again) && again == value);
    return 0;
}
