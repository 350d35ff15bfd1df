/*
 * Loads a sectioned settings file once, in the constructor, into a map of sections. Lines starting
 * with '#' are skipped, and keys that come before any header go into the section named "". Reads
 * are served from the map alone. Every write or delete rewrites the whole file through writeIni,
 * so skipped comment lines are lost and sections and keys come out in name order.
 */
#include "IniFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

// If the file cannot be opened, this returns without writing. An opened file is truncated first,
// and write errors are not checked.
void writeIni(std::string path, IniSections& sections) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return;
    for (const auto& section : sections) {
        file << '[' << section.first << "]\n";
        for (const auto& entry : section.second) file << entry.first << '=' << entry.second << '\n';
    }
}

IniFile::IniFile(const char* path) {
    // The copy stops one byte short, so the zero-initialised last byte ends the path: a longer
    // path is cut to 255 characters.
    if (path) std::strncpy(mPath, path, sizeof mPath - 1);
    // A missing file leaves the map empty; the first write then creates the file.
    load();
}

void IniFile::load() {
    std::ifstream file(mPath, std::ios::binary);
    if (!file) return;
    std::string section;
    std::string line;
    // std::getline splits on '\n' only, so a CRLF file keeps '\r' at the end of keys and values.
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // "[abc" without ']' gives "abc", and "[a]b" gives "a". The section is entered in the
            // map even when it is empty, so it survives the next save.
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            mSections[section];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            // A line without '=' is stored as its own key and value, so "flag" is saved back as
            // "flag=flag".
            mSections[section][line] = line;
        } else {
            // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c", with spaces
            // kept.
            mSections[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
}

namespace {
// Copies text with its NUL; a known size (non-zero) bounds the copy, cutting the text.
void copyOut(char* out, const char* text, unsigned long size) {
    if (size == 0) {
        std::strcpy(out, text);
        return;
    }
    // Leaves room for the NUL; a size of 1 yields an empty string.
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}
}  // namespace

void IniFile::ReadString(const char* section, const char* key, const char* fallback, char* out,
                         unsigned long size) {
    if (!out) return;
    // The fallback is written first, so out holds it whenever the lookup fails.
    copyOut(out, fallback ? fallback : "", size);
    if (!section || !key) return;
    const auto s = mSections.find(section);
    if (s == mSections.end()) return;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return;
    copyOut(out, k->second.c_str(), size);
}

int IniFile::ReadInt(const char* section, const char* key, int fallback) {
    if (!section || !key) return fallback;
    const auto s = mSections.find(section);
    if (s == mSections.end()) return fallback;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return fallback;
    // std::stoi reads leading digits only, so "12abc" gives 12.
    return std::stoi(k->second);
}

void IniFile::WriteString(const char* section, const char* key, const char* value) {
    if (!section || !key) return;
    mSections[section][key] = value ? value : "";
    save();
}

void IniFile::WriteInt(const char* section, const char* key, int value) {
    WriteString(section, key, std::to_string(value).c_str());
}

void IniFile::DeleteSection(const char* section) {
    // The file is saved even when section is null or was not present.
    if (section) mSections.erase(section);
    save();
}

void IniFile::DeleteAllSection() {
    mSections.clear();
    save();
}
