// The debug log and text helpers exported by the printer driver (C++ callers only).
#pragma once

#include <string>
#include <vector>

// Appends one line to the debug log under /var/log/kqrfid/, only while that folder exists:
// the tag, the time stamp (UTC+8), the data bytes in hex when length is above 0, then text.
void global_debug(const char* tag, const char* text, unsigned char* data, int length);

// Two upper-case hex digits per byte, while bytes remain and at most outChars characters,
// then a NUL: out must hold outChars + 1 bytes.
void convert_bytes_2_hexstr(const char* data, int count, char* out, int outChars);
// Pairs of hex digits to bytes, at most outBytes; returns the bytes written. The string form
// converts the complete pairs only; the text form makes a lone last digit the high half of a
// last byte.
int convert_hexstr_bytes(std::string hex, char* out, int outBytes);
int convert_hexstr_bytes(const char* hex, char* out, int outBytes);
// value as unsigned upper-case hex with at least width digits.
std::string inttohex(int value, int width);
std::string inttostr(int value);
// Replaces the first occurrence of from, again and again until none is left.
std::string replace_all(std::string text, const std::string& from, const std::string& to);
// A copy without leading and trailing spaces (0x20 only); text is left unchanged.
std::string trim(std::string& text);
// The pieces between occurrences of delimiter, empty ones included; a text ending with the
// delimiter gives a last empty piece.
std::vector<std::string> split(std::string text, std::string delimiter);
