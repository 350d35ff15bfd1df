#pragma once
// The font the drawing library gets: the caller's file when it exists, otherwise the
// library's default font (one with Chinese where the system has one), so a missing
// font never fails a print.
#include <string>

namespace kqcr80 {

// `requested` names a font file when it contains "/" or ends in a font suffix; other
// names are font family names and stay as they are. A missing file gives the empty
// name, the default font, and is reported once per name on stderr.
std::string chooseFont(const std::string& requested);

}  // namespace kqcr80
