// A C++ kiosk application built against the installed development package: every
// installed header in one program, and one call into each C++ interface they declare.
// Prints "cxx host ok" when every call answers as documented.
#include <Magick++.h>

#include <cstdio>
#include <string>

#include "IniFile.h"
#include "cardpaint.h"
#include "cardpaint_character.h"
#include "cardpaint_image.h"
#include "devlink.h"
#include "devsdk.h"
#include "kqCR80Printer.h"
#include "kqCR80PrinterJson.h"
#include "kqCR80PrinterLog.h"

int main(int, char** argv) {
    int failures = 0;
    // Names and counts each failed check. main returns the count, so 0 means every call answered
    // as expected.
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("failed: %s\n", what);
            ++failures;
        }
    };
    Json::Value value;
    char text[64];
    check(parseJson("{\"b\":1,\"a\":[true]}", value) == 0, "parseJson");
    // Members are written sorted by key, so "a" comes before "b" although it was parsed second.
    check(parseJson2str(text, value, false) == 0 && std::string(text) == "{\"a\":[true],\"b\":1}",
          "parseJson2str");
    // 255 padded to four hex digits gives "00FF".
    check(inttohex(255, 4) == "00FF", "inttohex");
    // The path does not exist, so ReadString must fall back to the default given.
    IniFile ini("/nonexistent/settings.ini");
    ini.ReadString("section", "key", "fallback", text, sizeof text);
    check(std::string(text) == "fallback", "IniFile::ReadString");
    check(_character::trim("  a b  ") == "a b", "_character::trim");
    Magick::InitializeMagick(*argv);
    // This is a 12 by 2 white picture. The check expects 8 output bytes with a first byte of 0xFF.
    Magick::Image picture(Magick::Geometry(12, 2), Magick::Color("white"));
    char rows[8] = {};
    int length = 0;
    check(PicToBins(picture, rows, &length) == 0 && length == 8 &&
              static_cast<unsigned char>(rows[0]) == 0xFF,
          "PicToBins");
    unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    unsigned char block[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, cipher[8];
    // Only the first and last of the eight cipher bytes are compared with expected values.
    check(des_ecb_encrypt(cipher, block, 8, key) == 8 && cipher[0] == 0x85 && cipher[7] == 0x05,
          "des_ecb_encrypt");
    // No printer was opened, so close must still answer 0.
    check(kq_ecp_close() == 0, "kq_ecp_close");
    if (failures == 0) std::printf("cxx host ok\n");
    return failures;
}
