// Text conversion between UTF-8, UTF-16LE and GB18030 with iconv.
#include <iconv.h>

#include <cstring>

#include "cardpaint.h"

extern "C" {

int convert_char_code(const char* to, const char* from, void* out, int outLength, const void* in,
                      int inLength) {
    // The input pointer may be null only when inLength is zero.
    if (out == nullptr || outLength < 0 || inLength < 0 || (in == nullptr && inLength > 0) ||
        to == nullptr || from == nullptr) {
        return -1;
    }
    // Zeroing out first leaves every byte past the converted text zero, which ends it as a C
    // string when there is room to spare.
    std::memset(out, 0, static_cast<size_t>(outLength));
    iconv_t converter = iconv_open(to, from);
    // iconv_open returns (iconv_t)-1 when it cannot convert between the two named encodings.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return -1;
    }
    // iconv's interface takes a non-const input pointer but does not write through it.
    char* source = const_cast<char*>(static_cast<const char*>(in));
    size_t sourceLeft = static_cast<size_t>(inLength);
    char* target = static_cast<char*>(out);
    size_t targetLeft = static_cast<size_t>(outLength);
    // iconv returns the count of characters converted irreversibly, or -1 on invalid or incomplete
    // input or when out fills up.
    size_t irreversible = iconv(converter, &source, &sourceLeft, &target, &targetLeft);
    if (irreversible != static_cast<size_t>(-1)) {
        // Ends a stateful output encoding in its initial state.
        const size_t flushed = iconv(converter, nullptr, nullptr, &target, &targetLeft);
        if (flushed == static_cast<size_t>(-1)) {
            irreversible = flushed;
        }
    }
    iconv_close(converter);
    // Any irreversible conversion fails the whole call, just as an error does, even though out
    // already holds the converted bytes.
    if (irreversible != 0) {
        return -1;
    }
    // The result is the number of bytes written: with outLength 64 and 58 bytes left over, it
    // returns 6.
    return outLength - static_cast<int>(targetLeft);
}

int utf8_to_utf16(const void* in, int inLength, void* out, int outLength) {
    // Unlike convert_char_code, these wrappers take the input before the output.
    return convert_char_code("UTF-16LE", "UTF-8", out, outLength, in, inLength);
}

int utf16_to_utf8(const void* in, int inLength, void* out, int outLength) {
    return convert_char_code("UTF-8", "UTF-16LE", out, outLength, in, inLength);
}

int utf8ToAscii(void* out, int outLength, const void* in, int inLength) {
    // The output is GB18030, not ASCII, whatever the function's name says.
    return convert_char_code("GB18030", "UTF-8", out, outLength, in, inLength);
}

}  // extern "C"

// C++ programs that declare the conversions without extern "C" reach the same functions.
int convertCharCodeCxx(const char* to, const char* from, void* out, int outLength, const void* in,
                       int inLength) __asm__("_Z17convert_char_codePKcS0_PviPKvi")
    __attribute__((alias("convert_char_code")));
int utf8ToUtf16Cxx(const void* in, int inLength, void* out,
                   int outLength) __asm__("_Z13utf8_to_utf16PKviPvi")
    __attribute__((alias("utf8_to_utf16")));
int utf16ToUtf8Cxx(const void* in, int inLength, void* out,
                   int outLength) __asm__("_Z13utf16_to_utf8PKviPvi")
    __attribute__((alias("utf16_to_utf8")));
int utf8ToAsciiCxx(void* out, int outLength, const void* in,
                   int inLength) __asm__("_Z11utf8ToAsciiPviPKvi")
    __attribute__((alias("utf8ToAscii")));
