// Text drawing with the canvas's font settings.
#include <Magick++.h>

#include <cctype>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <string>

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

// The font text is drawn in. Without a font set, the system's default font: the
// imaging library's own default is a Ghostscript font that a kiosk often lacks,
// and without it no text could be drawn before a font is set. A family the system
// knows, such as "DejaVu Sans", is given as its file, since the imaging library
// does not take family names with blanks; other names go to it as they are.
std::string fontFor(const DrawContext& canvas) {
    const std::string name = canvas.fontName;
    if (name.empty()) {
        static const std::string fallback = cardpaint::defaultFontFile();
        return fallback;
    }
    if (namesFile(name)) {
        return name;
    }
    // Reading the system's font list costs more than drawing: each name is looked up once.
    static std::mutex lock;
    static std::map<std::string, std::string> families;
    std::lock_guard<std::mutex> guard(lock);
    auto known = families.find(name);
    if (known == families.end()) {
        known = families.emplace(name, cardpaint::familyFontFile(name)).first;
    }
    return known->second.empty() ? name : known->second;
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
        image.font(fontFor(*canvas));
        image.fontPointsize(canvas->fontSize);
        // The image keeps its font settings between calls: start from the defaults so that a
        // flag turned off is off. Later settings override earlier ones.
        image.fontStyle(MagickCore::UndefinedStyle);
        image.fontWeight(0);
        if (canvas->bold) {
            image.fontStyle(MagickCore::BoldStyle);
        }
        if (canvas->fontWeight != 0) {
            image.fontWeight(static_cast<size_t>(canvas->fontWeight));
        }
        if (canvas->italic) {
            image.fontStyle(MagickCore::ItalicStyle);
        }
        if (canvas->underline) {
            image.fontStyle(MagickCore::UndefinedStyle);
        }
        std::cout << "DrawDrawText sWchar:" << text << std::endl;
        std::list<Magick::Drawable> drawing;
        drawing.push_back(Magick::DrawableTextInterlineSpacing(canvas->lineSpacing));
        drawing.push_back(Magick::DrawableTextKerning(canvas->kerning));
        drawing.push_back(Magick::DrawableText(x, y, text, "UTF-8"));
        image.draw(drawing);
        return CARDPAINT_OK;
    });
}
