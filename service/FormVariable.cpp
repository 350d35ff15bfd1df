#include "FormVariable.h"

#include "RequestTarget.h"

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether source holds name at start, ASCII letters in either case. Every byte
// counts, a NUL too: C string comparison would stop at one and match a
// different name.
bool NameAt(const std::string& source, size_t start, const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (LowerAscii(source[start + i]) != LowerAscii(name[i])) return false;
    }
    return true;
}

}  // namespace

bool FindFormVariable(const std::string& source, const std::string& name, std::string& value) {
    if (name.empty()) return false;
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find('&', start);
        if (end == std::string::npos) end = source.size();
        if (end - start > name.size() && source[start + name.size()] == '=' &&
            NameAt(source, start, name)) {
            const size_t at = start + name.size() + 1;
            value = PercentDecode(source.substr(at, end - at), true);
            return true;
        }
        start = end + 1;
    }
    return false;
}
