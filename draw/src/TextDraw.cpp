// Text drawing with the canvas's font settings.
#include <Magick++.h>
#include <fontconfig/fontconfig.h>

#include <iostream>
#include <list>
#include <string>

#include "DrawContext.h"
#include "ExceptionBoundary.h"
#include "cardpaint.h"

namespace {

// The system's default sans-serif font file (one with Chinese where there is one), or
// empty when fontconfig knows none.
std::string systemFontFile() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return file;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                file = reinterpret_cast<const char*>(path);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

// The font text is drawn in: the one set, or without one the system's default font. The
// imaging library's own default is a Ghostscript font that a kiosk often lacks, and
// without it no text could be drawn before a font is set.
std::string fontFor(const DrawContext& canvas) {
    if (canvas.fontName[0] != '\0') {
        return canvas.fontName;
    }
    static const std::string fallback = systemFontFile();
    return fallback;
}

}  // namespace

extern "C" int DrawDrawText(DrawContext* canvas, const char* text, double x, double y) {
    if (canvas == nullptr || !canvas->image) {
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
