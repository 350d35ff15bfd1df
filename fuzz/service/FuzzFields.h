// Splits a fuzz input into fields: the first count - 1 lines, then all the
// rest; fields the input runs out before are empty.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> SplitFields(const std::string& text, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(text.substr(start));
    fields.resize(count);
    return fields;
}
