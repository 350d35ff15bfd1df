/*
 * Writes the port text to a temporary file named after path plus the process id, then renames it
 * over path; on any failure the temporary file is removed and error carries the system's message.
 */
#include "PortFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WritePortFile(const std::string& path, uint16_t port, std::string& error) {
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const std::string text = std::to_string(port) + "\n";
    FILE* file = std::fopen(temporary.c_str(), "w");
    bool written = file != nullptr;
    if (written) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose runs even when fwrite fell short, so the handle is always released, and a failed
        // flush at close also counts as a failed write.
        written = std::fclose(file) == 0 && written;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    error = "port file \"" + path + "\" cannot be written: " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
}
