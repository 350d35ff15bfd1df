#include "SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <functional>

namespace cardpaint {

namespace {

// The file of the font fontconfig picks for pattern; accepts(match) must hold
// for it, since fontconfig answers every pattern with some font.
std::string matchFile(FcPattern* pattern, const std::function<bool(FcPattern*)>& accepts) {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        FcPatternDestroy(pattern);
        return file;
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (accepts(match) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

}  // namespace

std::string defaultFontFile() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (pattern == nullptr) {
        return {};
    }
    return matchFile(pattern, [](FcPattern*) { return true; });
}

std::string familyFontFile(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return {};
    }
    const auto* name = reinterpret_cast<const FcChar8*>(family.c_str());
    if (!FcPatternAddString(pattern, FC_FAMILY, name)) {
        FcPatternDestroy(pattern);
        return {};
    }
    return matchFile(pattern, [name](FcPattern* match) {
        FcChar8* found = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i) {
            if (FcStrCmpIgnoreCase(found, name) == 0) {
                return true;
            }
        }
        return false;
    });
}

}  // namespace cardpaint
