// Font files the system knows, found through fontconfig.
#pragma once

#include <string>

namespace cardpaint {

// The face asked for within a family: a weight on the 100 to 900 scale of CSS and
// OpenType (400 regular, 700 bold) and upright or italic.
struct FontFace {
    int weight = 400;
    bool italic = false;
};

// The default sans-serif font file nearest to face, one with Chinese where there is
// one; empty when fontconfig knows none.
std::string defaultFontFile(const FontFace& face = {});

// The file of the face of font family `family` (case ignored) nearest to face when
// fontconfig holds that family, else empty. A generic family ("sans-serif", "serif",
// "monospace" ...) gives the font of that kind with Chinese where there is one.
std::string familyFontFile(const std::string& family, const FontFace& face = {});

// The weight (100 to 900) of the first face in the font file, 0 when the file is
// no font fontconfig can read.
int fileWeight(const std::string& file);

}  // namespace cardpaint
