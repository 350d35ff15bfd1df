#include "FontChoice.h"

#include <unistd.h>

#include <cstdio>
#include <set>

namespace kqcr80 {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool namesFile(const std::string& font) {
    if (font.find('/') != std::string::npos) return true;
    for (const char* suffix : {".ttc", ".ttf", ".otf", ".TTC", ".TTF", ".OTF"})
        if (endsWith(font, suffix)) return true;
    return false;
}

}  // namespace

std::string chooseFont(const std::string& requested) {
    // Family names go to the drawing library, which looks them up itself.
    if (!namesFile(requested)) return requested;
    if (access(requested.c_str(), R_OK) == 0) return requested;
    // An empty name draws with the drawing library's default, a font with Chinese
    // where the system has one.
    static std::set<std::string> reported;
    if (reported.insert(requested).second)
        std::fprintf(stderr,
                     "KQCR80Printer: font file \"%s\" not found; using the system's default "
                     "font\n",
                     requested.c_str());
    return {};
}

}  // namespace kqcr80
