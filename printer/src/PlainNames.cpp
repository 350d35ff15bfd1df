// The debug log and the hex text helper take only C types, so C programs declare them too:
// they answer under their plain names as well as under their C++ names.
#include "core/DebugLog.h"
#include "core/LoggerText.h"

extern "C" {

void globalDebugPlain(const char* tag, const char* text, unsigned char* data,
                      int length) __asm__("global_debug");
void globalDebugPlain(const char* tag, const char* text, unsigned char* data, int length) {
    try {
        global_debug(tag, text, data, length);
    } catch (...) {
        // A C caller cannot take an exception: the line is dropped, as when the log is missing.
    }
}

void convertBytesToHexPlain(const char* data, int count, char* out,
                            int outChars) __asm__("convert_bytes_2_hexstr");
void convertBytesToHexPlain(const char* data, int count, char* out, int outChars) {
    convert_bytes_2_hexstr(data, count, out, outChars);
}
}
