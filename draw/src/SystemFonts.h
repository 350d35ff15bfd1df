// Font files the system knows, found through fontconfig.
#pragma once

#include <string>

namespace cardpaint {

// The default sans-serif font file, one with Chinese where there is one; empty
// when fontconfig knows none.
std::string defaultFontFile();

// The file of the font family `family` (case ignored) when fontconfig holds
// that family, else empty.
std::string familyFontFile(const std::string& family);

}  // namespace cardpaint
