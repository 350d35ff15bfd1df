// Text drawing with the canvas's font settings.
#include <Magick++.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "DrawContext.h"
#include "ExceptionBoundary.h"
#include "SystemFonts.h"
#include "cardpaint.h"

namespace {

// Whether a font name is a file rather than a family name.
bool namesFile(const std::string& font) {
    if (font.find('/') != std::string::npos) {
        return true;
    }
    const size_t dot = font.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string suffix = font.substr(dot + 1);
    for (char& c : suffix) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return suffix == "ttf" || suffix == "ttc" || suffix == "otf" || suffix == "pfb" ||
           suffix == "pfa";
}

// The style the text settings give. They apply in the order bold, italic, underline, a
// later style replacing an earlier one: bold then italic is italic, and underline clears
// both.
MagickCore::StyleType styleFor(const DrawContext& canvas) {
    if (canvas.underline) {
        return MagickCore::UndefinedStyle;
    }
    if (canvas.italic) {
        return MagickCore::ItalicStyle;
    }
    return canvas.bold ? MagickCore::BoldStyle : MagickCore::UndefinedStyle;
}

// The face the text settings ask for: a weight set overrides what bold gives.
cardpaint::FontFace faceFor(const DrawContext& canvas) {
    const MagickCore::StyleType style = styleFor(canvas);
    cardpaint::FontFace face;
    face.weight = canvas.fontWeight != 0           ? canvas.fontWeight
                  : style == MagickCore::BoldStyle ? 700
                                                   : 400;
    face.italic = style == MagickCore::ItalicStyle;
    return face;
}

// The font text is drawn in, and whether the glyphs are to be thickened because bold
// was asked of a font file that has no bold face.
struct ChosenFont {
    std::string font;
    bool embolden = false;
};

// Weights from this on are drawn bold.
constexpr int kBoldWeight = 600;

// Without a font set, the system's default font: the imaging library's own default is
// a Ghostscript font that a kiosk often lacks, and without it no text could be drawn
// before a font is set. A family the system knows, such as "DejaVu Sans", is given as
// the file of its face nearest to the weight and slant asked for (its bold or italic
// file where it has one), since the imaging library does not take family names with
// blanks and draws a font file as it is; other names go to it as they are. A file that
// holds a regular face only (most Chinese fonts) is drawn thickened for bold.
ChosenFont fontFor(const DrawContext& canvas) {
    const std::string name = canvas.fontName;
    const cardpaint::FontFace face = faceFor(canvas);
    // Reading the system's font list costs more than drawing: each face is looked up once.
    static std::mutex lock;
    static std::map<std::tuple<std::string, int, bool>, std::string> files;
    static std::map<std::string, int> weights;
    std::lock_guard<std::mutex> guard(lock);
    ChosenFont chosen;
    if (!name.empty() && namesFile(name)) {
        chosen.font = name;
    } else {
        const auto key = std::make_tuple(name, face.weight, face.italic);
        auto known = files.find(key);
        if (known == files.end()) {
            const std::string file = name.empty() ? cardpaint::defaultFontFile(face)
                                                  : cardpaint::familyFontFile(name, face);
            known = files.emplace(key, file).first;
        }
        if (known->second.empty()) {
            chosen.font = name;
            return chosen;  // a name the imaging library resolves itself
        }
        chosen.font = known->second;
    }
    if (face.weight >= kBoldWeight) {
        auto weight = weights.find(chosen.font);
        if (weight == weights.end()) {
            weight = weights.emplace(chosen.font, cardpaint::fileWeight(chosen.font)).first;
        }
        chosen.embolden = weight->second > 0 && weight->second < kBoldWeight;
    }
    return chosen;
}

}  // namespace

extern "C" int DrawDrawText(DrawContext* canvas, const char* text, double x, double y) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    if (text == nullptr) {
        text = "";
    }
    return cardpaint::guarded(__func__, [&] {
        std::cout << "DrawDrawText Font:" << canvas->fontName << std::endl;
        Magick::Image& image = *canvas->image;
        const ChosenFont font = fontFor(*canvas);
        image.font(font.font);
        image.fontPointsize(canvas->fontSize);
        // The image keeps its font settings between calls: both are set every time, so that
        // a flag turned off is off (a weight of 0 is none).
        image.fontStyle(styleFor(*canvas));
        image.fontWeight(static_cast<size_t>(canvas->fontWeight));
        std::cout << "DrawDrawText sWchar:" << text << std::endl;
        std::list<Magick::Drawable> drawing;
        drawing.push_back(Magick::DrawableTextInterlineSpacing(canvas->lineSpacing));
        drawing.push_back(Magick::DrawableTextKerning(canvas->kerning));
        const double size = canvas->fontSize;
        if (font.embolden && std::isfinite(size) && size > 0) {
            // An outline in the fill colour widens every stroke of the glyphs by about a
            // twelfth of the size, as a bold face does.
            drawing.push_back(Magick::DrawableStrokeColor(image.fillColor()));
            drawing.push_back(Magick::DrawableStrokeWidth(size / 24.0));
        }
        drawing.push_back(Magick::DrawableText(x, y, text, "UTF-8"));
        image.draw(drawing);
        return CARDPAINT_OK;
    });
}
