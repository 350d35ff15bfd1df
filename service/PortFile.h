// The file that tells a supervisor or a test which port devhttpd listens on.
#pragma once

#include <cstdint>
#include <string>

// Writes the port in decimal and a newline to path. The text goes to a
// temporary file beside it that is then renamed, so a reader sees either no
// file or the whole number. False with error naming the file.
bool WritePortFile(const std::string& path, uint16_t port, std::string& error);
