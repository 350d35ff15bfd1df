/*
 * Collects free-standing text and byte helpers: base64 coding, an XOR checksum, ASCII case
 * mapping, in-place replacement, conversion between hex or decimal text and bytes, padding,
 * trimming, splitting and a detached thread starter. Functions writing to a char* take the
 * caller's buffer as given; padleft and ConvertByteToString first cut their text to fixed work
 * areas.
 */
#include "core/BaseRefer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AsciiCase.h"

namespace _baseRefer {

namespace {

const char kB64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Table marks for '=' and for characters outside the alphabet; neither collides with a digit value
// 0..63.
constexpr unsigned char kPadMark = 200;
constexpr unsigned char kInvalid = 255;

constexpr size_t kPadLeftArea = 256;
constexpr size_t kByteTextArea = 10240;
constexpr int kMaxHexBytes = 1024;

// Decoding table indexed by the low seven bits of a character.
const unsigned char* kq_from_b64() {
    static unsigned char table[128];
    // The lambda runs once, at the first call, so the table is filled before any lookup.
    static bool filled = [] {
        std::memset(table, kInvalid, sizeof(table));
        for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kB64Digits[i])] = i;
        table[static_cast<unsigned char>('=')] = kPadMark;
        return true;
    }();
    (void)filled;
    return table;
}

// Copies text into out, cut to the capacity of a fixed work area.
void copyBounded(const std::string& text, size_t area, char* out) {
    // Keeps at most area - 1 characters so the terminator fits; longer text is cut.
    size_t n = text.size() < area - 1 ? text.size() : area - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The byte in hex (upper case) or decimal, at least two digits.
std::string padTwo(bool hex, unsigned char value) {
    char text[8];
    if (hex) {
        std::snprintf(text, sizeof(text), "%X", value);
    } else {
        std::snprintf(text, sizeof(text), "%d", value);
    }
    std::string s = text;
    // Zero-padding to two digits: 5 gives "05" in either base, 0xA gives "0A", and 200 in decimal
    // stays "200".
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

}  // namespace

void kq_base64_encode(const unsigned char* data, int length, char* out) {
    if (out == nullptr) return;
    if (data == nullptr) length = 0;
    long long o = 0;
    // Each three input bytes become four digits, so out needs 4 * ceil(length / 3) + 1 bytes. Two
    // trailing bytes give three digits and one '='; one trailing byte gives two digits and "==".
    for (long long i = 0; i < length; i += 3) {
        unsigned int chunk = data[i] << 16;
        if (i + 1 < length) chunk |= data[i + 1] << 8;
        if (i + 2 < length) chunk |= data[i + 2];
        out[o++] = kB64Digits[(chunk >> 18) & 0x3F];
        out[o++] = kB64Digits[(chunk >> 12) & 0x3F];
        out[o++] = i + 1 < length ? kB64Digits[(chunk >> 6) & 0x3F] : '=';
        out[o++] = i + 2 < length ? kB64Digits[chunk & 0x3F] : '=';
    }
    out[o] = '\0';
}

int kq_base64_decode(const unsigned char* text, int length, char* out, int* outLength) {
    const unsigned char* table = kq_from_b64();
    if (text == nullptr || out == nullptr) {
        if (out != nullptr) out[0] = '\0';
        if (outLength) *outLength = 0;
        return 0;
    }
    int consumed = 0;
    int written = 0;
    // Decoding works in whole groups of four. A group with a character outside the alphabet, or a
    // leftover shorter than four, ends the decoding without being consumed.
    while (length - consumed >= 4) {
        unsigned char v[4];
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            v[k] = table[text[consumed + k] & 0x7F];
            if (v[k] == kInvalid) valid = false;
        }
        if (!valid) break;
        consumed += 4;
        // A pad in the first two places ends decoding with nothing written; a pad in the third
        // place keeps one byte, and a pad in the fourth keeps two.
        if (v[0] == kPadMark || v[1] == kPadMark) break;
        out[written++] = static_cast<char>((v[0] << 2) | (v[1] >> 4));
        if (v[2] == kPadMark) break;
        out[written++] = static_cast<char>(((v[1] & 0x0F) << 4) | (v[2] >> 2));
        if (v[3] == kPadMark) break;
        out[written++] = static_cast<char>(((v[2] & 0x03) << 6) | v[3]);
    }
    out[written] = '\0';
    if (outLength) *outLength = written;
    // Returns how many input characters were consumed, a multiple of four.
    return consumed;
}

int getXOR(unsigned char* data, int length) {
    if (data == nullptr) return 0;
    int n = length < 2 ? 2 : length;
    unsigned char x = 0;
    for (int i = 0; i < n; ++i) x ^= data[i];
    return x;
}

void lowerCase(char* out, const char* text) {
    if (out == nullptr) return;
    if (text == nullptr) {
        out[0] = '\0';
        return;
    }
    kqbase::mapAsciiCase(out, text, false);
}

void upperCase(char* out, const char* text) {
    if (out == nullptr) return;
    if (text == nullptr) {
        out[0] = '\0';
        return;
    }
    kqbase::mapAsciiCase(out, text, true);
}

void CSreplace(std::string& text, std::string& from, std::string& to, int count) {
    if (from.empty()) return;
    int done = 0;
    size_t pos = text.find(from);
    // A count below 1 replaces every occurrence. The search resumes after the inserted text, so
    // replacing "a" with "aa" in "aaa" gives "aaaaaa" and does not loop.
    while (pos != std::string::npos && (count < 1 || done < count)) {
        text.replace(pos, from.size(), to);
        ++done;
        pos = text.find(from, pos + to.size());
    }
}

void ConvertStringToHex(const char* text, char* out, int* outLength) {
    int ignored = 0;
    if (outLength == nullptr) outLength = &ignored;
    std::string digits;
    for (const char* p = text; p != nullptr && *p; ++p) {
        // Spaces are dropped first, so "0A ff" yields bytes 0x0A and 0xFF with length 2; an odd
        // digit count yields length 0 and writes nothing.
        if (*p != ' ') digits += *p;
    }
    if (digits.size() % 2 != 0 || out == nullptr) {
        *outLength = 0;
        return;
    }
    int n = 0;
    for (size_t i = 0; i < digits.size() && n < kMaxHexBytes; i += 2) {
        char pair[3] = {digits[i], digits[i + 1], '\0'};
        out[n++] = static_cast<char>(std::strtol(pair, nullptr, 16));
    }
    *outLength = n;
}

void ConvertStringToByte(const char* text, int /*base*/, char* out, int* outLength) {
    // The base argument is not used: the text is always read as hex pairs.
    ConvertStringToHex(text, out, outLength);
}

void padleft(const char* text, const char* pad, int width, char* out) {
    if (out == nullptr) return;
    if (text == nullptr) text = "";
    std::string result;
    const long long missing =
        static_cast<long long>(width) - static_cast<long long>(std::strlen(text));
    if (pad != nullptr && *pad != '\0') {
        // The whole pad string is added once per missing character, so a pad longer than one
        // character can overshoot width; "7" with "0" and width 3 gives "007".
        for (long long i = 0; i < missing && result.size() < kPadLeftArea; ++i) result += pad;
    }
    result += text;
    copyBounded(result, kPadLeftArea, out);
}

char* my_itoa_buf(char* buffer, unsigned long size, int value) {
    static char empty[1] = {'\0'};
    if (buffer == nullptr || size == 0) return empty;
    std::snprintf(buffer, size, "%d", value);
    return buffer;
}

void ByteToHex(unsigned char value, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    if (out == nullptr) return;
    out[0] = digits[value >> 4];
    out[1] = digits[value & 0x0F];
    out[2] = '\0';
}

std::string trim_right(const std::string& text, const std::string& set) {
    size_t last = text.find_last_not_of(set);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string trim_left(const std::string& text, const std::string& set) {
    size_t first = text.find_first_not_of(set);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trim(const std::string& text) {
    return trim_left(trim_right(text, " "), " ");
}

void ConvertByteToString(unsigned char* data, int start, int count, int base, const char* separator,
                         int group, char* out) {
    if (out == nullptr) return;
    if (separator == nullptr) separator = "";
    // A run that starts before the data gives no text.
    if (data == nullptr || start < 0) count = 0;
    std::string text;
    int counter = 1;
    // A separator follows every group-th byte; a group of 0 or less never equals the counter, so
    // no separator is written. Bytes 0x0A, 0xFF, 0x01 in base 16 with " " and group 1 give "0A FF
    // 01" once the trailing space is trimmed.
    for (int i = 0; i < count && text.size() < kByteTextArea; ++i) {
        text += padTwo(base == 16, data[static_cast<long long>(start) + i]);
        if (counter == group) {
            text += separator;
            counter = 1;
        } else {
            ++counter;
        }
    }
    // Upper-casing also applies to letters in the separator.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    copyBounded(trim(text), kByteTextArea, out);
}

void ConvertHexToString(unsigned char* data, int start, int count, const char* separator,
                        char* out) {
    ConvertByteToString(data, start, count, 16, separator, 1, out);
}

std::vector<std::string> split(const std::string& text, std::string delimiter) {
    std::vector<std::string> pieces;
    // An empty delimiter returns the text as one piece, or no piece for empty text.
    if (delimiter.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    size_t pos;
    while ((pos = text.find(delimiter, start)) != std::string::npos) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    // Empty pieces between adjacent delimiters are kept, but a trailing delimiter adds none:
    // "a,,b," gives "a", "", "b".
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

pthread_t kq_start_thread(void* (*function)(void*), void* argument) {
    pthread_t thread{};
    // On success the thread is detached and never joined; on failure the zero-initialised handle
    // is returned.
    if (pthread_create(&thread, nullptr, function, argument) == 0) pthread_detach(thread);
    return thread;
}

}  // namespace _baseRefer
