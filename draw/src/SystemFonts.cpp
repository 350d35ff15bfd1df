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

// Asks for face's weight and slant; fontconfig then prefers the bold or italic file of
// a family and falls back to the nearest face the family has.
bool addFace(FcPattern* pattern, const FontFace& face) {
    const int weight = face.weight < 1 ? 400 : (face.weight > 1000 ? 1000 : face.weight);
    return FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight)) &&
           FcPatternAddInteger(pattern, FC_SLANT, face.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// The generic family names fontconfig resolves to a font of that kind.
bool isGeneric(const std::string& family) {
    static const char* const kGeneric[] = {"sans-serif", "sans", "serif",
                                           "monospace",  "mono", "system-ui"};
    const auto* name = reinterpret_cast<const FcChar8*>(family.c_str());
    for (const char* generic : kGeneric) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(generic)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string defaultFontFile(const FontFace& face) {
    return familyFontFile("sans-serif", face);
}

std::string familyFontFile(const std::string& family, const FontFace& face) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return {};
    }
    const auto* name = reinterpret_cast<const FcChar8*>(family.c_str());
    const bool generic = isGeneric(family);
    // A generic family stands for the system's fonts of that kind: the one with Chinese
    // where there is one, as card texts are mostly Chinese.
    if (!FcPatternAddString(pattern, FC_FAMILY, name) || !addFace(pattern, face) ||
        (generic &&
         !FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn")))) {
        FcPatternDestroy(pattern);
        return {};
    }
    return matchFile(pattern, [name, generic](FcPattern* match) {
        if (generic) {
            return true;
        }
        FcChar8* found = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i) {
            if (FcStrCmpIgnoreCase(found, name) == 0) {
                return true;
            }
        }
        return false;
    });
}

int fileWeight(const std::string& file) {
    FcFontSet* faces = FcFontSetCreate();
    if (faces == nullptr) {
        return 0;
    }
    int count = 0;
    int weight = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count, faces);
    double fcWeight = 0;
    if (faces->nfont > 0 &&
        FcPatternGetDouble(faces->fonts[0], FC_WEIGHT, 0, &fcWeight) == FcResultMatch) {
        weight = static_cast<int>(FcWeightToOpenTypeDouble(fcWeight));
    }
    FcFontSetDestroy(faces);
    return weight;
}

}  // namespace cardpaint
