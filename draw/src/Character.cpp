/*
 * String helpers over std::string and caller-supplied C buffers: ASCII case mapping, substring
 * replacement, hex text to bytes and back, left padding, trimming and splitting. Results in C
 * buffers are cut by copyBounded to fixed areas with their NUL, 256 bytes for padding and 10240
 * for byte text, and ConvertStringToHex writes at most 1024 bytes. The caller's buffers must be at
 * least that large.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/AsciiCase.h"
#include "cardpaint_character.h"

namespace _character {
namespace {

constexpr size_t kPadArea = 256;
constexpr size_t kByteTextArea = 10240;
constexpr size_t kHexBytes = 1024;

// Copies text into out, cut so that text and its NUL fit in capacity bytes.
void copyBounded(const std::string& text, char* out, size_t capacity) {
    // With capacity 256 and a 300-character text, 255 bytes are copied and out[255] is the NUL.
    const size_t n = text.size() < capacity ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void lowerCase(char* out, const char* text) {
    if (out == nullptr || text == nullptr) {
        return;
    }
    kqbase::mapAsciiCase(out, text, false);
}

void upperCase(char* out, const char* text) {
    if (out == nullptr || text == nullptr) {
        return;
    }
    kqbase::mapAsciiCase(out, text, true);
}

// A count below 1 replaces every occurrence. The search resumes after the inserted text, so text
// that the replacement brings in is not matched again. For example, aaa with from a, to aa and
// count 0 gives six a characters.
void CSreplace(std::string& text, std::string& from, std::string& to, int count) {
    if (from.empty()) {
        return;
    }
    int done = 0;
    size_t pos = text.find(from);
    while (pos != std::string::npos && (count < 1 || done < count)) {
        text.replace(pos, from.size(), to);
        ++done;
        pos = text.find(from, pos + to.size());
    }
}

void ConvertStringToHex(const char* text, char* out, int* outLength) {
    if (outLength == nullptr) {
        return;
    }
    if (text == nullptr || out == nullptr) {
        *outLength = 0;
        return;
    }
    std::string digits;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ' ') {
            digits.push_back(*p);
        }
    }
    // An odd number of digits, counted once spaces are removed, gives length 0 and writes nothing
    // to out.
    if (digits.size() % 2 != 0) {
        *outLength = 0;
        return;
    }
    size_t pairs = digits.size() / 2;
    if (pairs > kHexBytes) {
        pairs = kHexBytes;
    }
    for (size_t i = 0; i < pairs; ++i) {
        const char pair[3] = {digits[2 * i], digits[2 * i + 1], '\0'};
        // For example, "1A 2b" becomes the digits 1A2B, then the bytes 0x1A and 0x2B, with
        // *outLength 2. A pair that strtol cannot read as hex becomes 0.
        out[i] = static_cast<char>(std::strtol(pair, nullptr, 16));
    }
    *outLength = static_cast<int>(pairs);
}

// The base argument is ignored, and the text is always read as hex pairs.
void ConvertStringToByte(const char* text, int /*base*/, char* out, int* outLength) {
    ConvertStringToHex(text, out, outLength);
}

void padleft(const char* text, const char* pad, int width, char* out) {
    if (out == nullptr) {
        return;
    }
    if (text == nullptr) {
        text = "";
    }
    if (pad == nullptr) {
        pad = "";
    }
    std::string result;
    const size_t length = std::strlen(text);
    // The whole pad is appended once for each missing character, so a longer pad overshoots the
    // width. Text 7, pad 0 and width 3 give 007, while pad ab gives abab7.
    if (width > 0 && length < static_cast<size_t>(width) && pad[0] != '\0') {
        for (size_t i = length; i < static_cast<size_t>(width) && result.size() < kPadArea; ++i) {
            result += pad;
        }
    }
    result += text;
    copyBounded(result, out, kPadArea);
}

char* my_itoa_buf(char* buffer, unsigned long size, int value) {
    // A null buffer or zero size returns a shared static empty string, so the caller always gets a
    // terminated string.
    if (buffer == nullptr || size == 0) {
        static char empty[1] = {'\0'};
        return empty;
    }
    std::snprintf(buffer, size, "%d", value);
    return buffer;
}

void ByteToHex(unsigned char value, char* out) {
    if (out == nullptr) {
        return;
    }
    // Writes two uppercase digits and a NUL, so out needs 3 bytes.
    std::snprintf(out, 3, "%02X", value);
}

std::string trim_right(const std::string& text, const std::string& set) {
    const size_t last = text.find_last_not_of(set);
    // Text made only of characters from set, or empty text, gives an empty string.
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string trim_left(const std::string& text, const std::string& set) {
    const size_t first = text.find_first_not_of(set);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trim(const std::string& text) {
    return trim_left(trim_right(text, " "), " ");
}

void ConvertByteToString(unsigned char* data, int start, int count, int base, const char* separator,
                         int group, char* out) {
    if (out == nullptr) {
        return;
    }
    if (separator == nullptr) {
        separator = "";
    }
    // Without bytes, or with a start before them, there is nothing to convert.
    if (data == nullptr || start < 0) {
        count = 0;
    }
    std::string text;
    int counter = 1;
    for (int i = 0; i < count && text.size() < kByteTextArea; ++i) {
        char digits[8];
        // Base 16 gives two hex digits per byte. Any other base gives decimal padded to two, so
        // 255 takes three characters.
        std::snprintf(digits, sizeof digits, base == 16 ? "%02X" : "%02d", data[start + i]);
        text += digits;
        // The separator follows every group-th byte. A group of 0 or less never matches, so no
        // separator is added. For example, bytes 0x0A and 0xFF with base 16, a space and group 1
        // give "0A FF ", which is then trimmed.
        if (counter == group) {
            text += separator;
            counter = 1;
        } else {
            ++counter;
        }
    }
    // The loop checks the size only before each byte, so text may run slightly past the area.
    // copyBounded cuts it here.
    char upper[kByteTextArea];
    copyBounded(text, upper, sizeof upper);
    // The separator is uppercased along with the digits.
    upperCase(upper, upper);
    // trim removes only spaces, so a trailing separator of any other character is kept.
    copyBounded(trim(upper), out, kByteTextArea);
}

void ConvertHexToString(unsigned char* data, int start, int count, const char* separator,
                        char* out) {
    ConvertByteToString(data, start, count, 16, separator, 1, out);
}

std::vector<std::string> split(const std::string& text, std::string delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        if (!text.empty()) {
            pieces.push_back(text);
        }
        return pieces;
    }
    size_t begin = 0;
    // Empty pieces are dropped, whether they lie between adjacent delimiters or at either end.
    // Splitting "a,,b," on a comma gives a and b.
    for (size_t pos = text.find(delimiter); pos != std::string::npos;
         pos = text.find(delimiter, begin)) {
        if (pos > begin) {
            pieces.push_back(text.substr(begin, pos - begin));
        }
        begin = pos + delimiter.size();
    }
    if (begin < text.size()) {
        pieces.push_back(text.substr(begin));
    }
    return pieces;
}

}  // namespace _character
