// Canvas life cycle, settings and the calls accepted without effect.
#include <Magick++.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "DrawContext.h"
#include "ExceptionBoundary.h"
#include "ImagingSetup.h"
#include "Pixels.h"
#include "cardpaint.h"

namespace cardpaint {

// A function-local static runs InitializeMagick once. C++ initialises such statics under a lock,
// so several threads that call first at the same time still run it only once.
void initImaging() {
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
}

namespace {

// The mutex and the set below are function-local statics, built on first use. A call made while
// another file's globals are being initialised still finds them.
std::mutex& liveLock() {
    static std::mutex lock;
    return lock;
}

// Holds the canvas pointers that DrawPrepareCanvas handed out and DrawClearCanvas has not yet
// removed. Entry points that read a canvas check the handle here before they dereference it.
std::unordered_set<const DrawContext*>& liveCanvases() {
    static std::unordered_set<const DrawContext*> live;
    return live;
}

}  // namespace

// Registers a canvas before its handle reaches the caller. If insert throws, the caller's
// unique_ptr still owns the canvas and frees it.
void adoptCanvas(const DrawContext* canvas) {
    std::lock_guard<std::mutex> guard(liveLock());
    liveCanvases().insert(canvas);
}

// Reports whether the handle was registered and removes it. Because erase returns 1 only once,
// only the first of two clears of the same handle goes on to delete it. Lock errors become false,
// since the function is noexcept.
bool releaseCanvas(const DrawContext* canvas) noexcept {
    if (canvas == nullptr) {
        return false;
    }
    try {
        std::lock_guard<std::mutex> guard(liveLock());
        return liveCanvases().erase(canvas) == 1;
    } catch (...) {
        return false;
    }
}

// A membership test under the same lock. Null, unknown or already cleared handles give false, and
// so does a lock error.
bool isLiveCanvas(const DrawContext* canvas) noexcept {
    if (canvas == nullptr) {
        return false;
    }
    try {
        std::lock_guard<std::mutex> guard(liveLock());
        return liveCanvases().count(canvas) == 1;
    } catch (...) {
        return false;
    }
}

}  // namespace cardpaint

using cardpaint::guarded;

namespace {

// A canvas that is registered and still has its picture. The calls that need the picture itself
// use this check.
bool hasImage(const DrawContext* canvas) {
    return cardpaint::isLiveCanvas(canvas) && canvas->image;
}

}  // namespace

extern "C" {

int DrawPrepareCanvas(DrawContext** canvas, int colorOutput, int monochrome, double width,
                      double height) {
    // A null out-pointer allocates nothing and writes nothing.
    if (canvas == nullptr) {
        return CARDPAINT_NO_CANVAS;
    }
    return guarded(__func__, [&] {
        cardpaint::initImaging();
        const size_t columns = cardpaint::wholeSize(width);
        const size_t rows = cardpaint::wholeSize(height);
        // A width or height that wholeSize turns into 0 is refused before anything is allocated.
        if (columns == 0 || rows == 0) {
            return CARDPAINT_IMAGE_ERROR;
        }
        // The context stays in a unique_ptr until it is registered. An exception from Magick or
        // from the registration frees it, and ownership passes to the caller only at the end.
        auto context = std::make_unique<DrawContext>();
        context->image = std::make_unique<Magick::Image>(Magick::Geometry(columns, rows),
                                                         Magick::Color("white"));
        context->image->backgroundColor(Magick::Color("white"));
        context->image->density(Magick::Geometry(300, 300));
        if (monochrome) {
            context->image->monochrome(true);
        }
        context->monochrome = monochrome;
        context->colorOutput = colorOutput;
        // The output rectangle starts as the whole canvas. A 1016 x 648 canvas gets 0, 0, 1016,
        // 648.
        context->commitRect = {0, 0, static_cast<double>(columns), static_cast<double>(rows)};
        cardpaint::adoptCanvas(context.get());
        *canvas = context.release();
        return CARDPAINT_OK;
    });
}

int DrawSetCanvasPortrait(DrawContext* canvas, int portrait) {
    if (!hasImage(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    // Any value other than 0 or 1 returns CARDPAINT_FAILED and leaves the picture unchanged.
    if (portrait != 0 && portrait != 1) {
        return CARDPAINT_FAILED;
    }
    return guarded(__func__, [&] {
        Magick::Image& image = *canvas->image;
        const size_t columns = image.columns();
        const size_t rows = image.rows();
        // The picture rotates only when its shape differs from the one asked for. A 1016 x 648
        // canvas with portrait 1 becomes 648 x 1016. A square canvas, or one already in the
        // requested orientation, stays as it is.
        if (portrait == 1 && columns > rows) {
            image.rotate(270);
        } else if (portrait == 0 && rows > columns) {
            image.rotate(90);
        }
        return CARDPAINT_OK;
    });
}

int DrawClearCanvas(DrawContext* canvas) {
    // A handle released before, or never handed out, is not ours to free.
    if (!cardpaint::releaseCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    // The record is already off the live list, so the unique_ptr frees it on every path below,
    // including the one without an image.
    std::unique_ptr<DrawContext> owned(canvas);
    if (!owned->image) {
        return CARDPAINT_NO_CANVAS;
    }
    // erase resets the picture to its background colour. The whole record is then deleted when
    // owned leaves scope.
    return guarded(__func__, [&] {
        owned->image->erase();
        return CARDPAINT_OK;
    });
}

int DrawDrawSetFont(DrawContext* canvas, const char* fontName, float size) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    // strnlen reads at most one byte less than the field, so a long name is cut and the NUL always
    // fits. A null name stores an empty string.
    const size_t length = fontName == nullptr ? 0 : strnlen(fontName, sizeof canvas->fontName - 1);
    std::memcpy(canvas->fontName, fontName == nullptr ? "" : fontName, length);
    canvas->fontName[length] = '\0';
    canvas->fontSize = size;
    return CARDPAINT_OK;
}

int DrawSetTextColor(DrawContext* canvas, int r, int g, int b) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->textColor[0] = r;
    canvas->textColor[1] = g;
    canvas->textColor[2] = b;
    return CARDPAINT_OK;
}

int DrawSetTextDecorate(DrawContext* canvas, int a, int b, int c, int d) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->decorate[0] = a;
    canvas->decorate[1] = b;
    canvas->decorate[2] = c;
    canvas->decorate[3] = d;
    return CARDPAINT_OK;
}

int DrawSetTextIsStrong(DrawContext* canvas, int bold) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->bold = bold;
    // Call order matters: a weight set after this call is kept, and one set before it is lost.
    canvas->fontWeight = 0;
    return CARDPAINT_OK;
}

int DrawSetTextFontWeight(DrawContext* canvas, int weight) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->fontWeight = weight;
    return CARDPAINT_OK;
}

int DrawSetTextIsItalic(DrawContext* canvas, int italic) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->italic = italic;
    return CARDPAINT_OK;
}

int DrawSetTextIsUnderline(DrawContext* canvas, int underline) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->underline = underline;
    return CARDPAINT_OK;
}

int DrawSetTextSpacing(DrawContext* canvas, double lineSpacing, double kerning) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->lineSpacing = lineSpacing;
    canvas->kerning = kerning;
    return CARDPAINT_OK;
}

int DrawSetTextRotation(DrawContext* canvas, int degrees) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->rotation = degrees;
    return CARDPAINT_OK;
}

int DrawSetImagePara(DrawContext* canvas, int param, int degrees, float scale) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->imageParam = param;
    // DrawSetImagePara, DrawSetBarCodePara and DrawSetTextRotation share one rotation field, so
    // the last of them that was called decides it.
    canvas->rotation = degrees;
    canvas->imageScale = scale;
    return CARDPAINT_OK;
}

int DrawSetBarCodePara(DrawContext* canvas, int type, int param, int degrees) {
    if (!hasImage(canvas)) {
        return CARDPAINT_NO_ROOM;
    }
    canvas->barcodeType = type;
    canvas->barcodeParam = param;
    canvas->rotation = degrees;
    return CARDPAINT_OK;
}

int DrawSetQRCodePara(DrawContext* canvas, int param) {
    // This needs a canvas that still has its picture, where the text and picture setters above
    // need only a registered handle.
    if (!hasImage(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->qrParam = param;
    return CARDPAINT_OK;
}

// The two float arguments are unused. Only w and h matter, and the call returns CARDPAINT_OK
// whether or not the scratch picture can be made.
int DrawGetTextPosition(float, float, double w, double h) {
    return guarded(__func__, [&] {
        cardpaint::initImaging();
        const size_t columns = cardpaint::wholeSize(w);
        const size_t rows = cardpaint::wholeSize(h);
        if (columns > 0 && rows > 0) {
            // The picture is thrown away: one the imaging library cannot make changes nothing.
            try {
                Magick::Image scratch(Magick::Geometry(columns, rows), Magick::Color("white"));
            } catch (const Magick::Exception&) {
            }
        }
        return CARDPAINT_OK;
    });
}

// These no-effect calls read none of their arguments, so even a null or cleared handle returns
// CARDPAINT_OK.
int DrawSetImgSharpness(DrawContext*, int) {
    return CARDPAINT_OK;
}
int DrawSetCodeColor(DrawContext*, int, int, int) {
    return CARDPAINT_OK;
}
int DrawSetWaterMarkParam(DrawContext*, int, int) {
    return CARDPAINT_OK;
}
int DrawSetWaterMarkHalftone(DrawContext*, int) {
    return CARDPAINT_OK;
}
int DrawSetHalftoneMethod(DrawContext*, int) {
    return CARDPAINT_OK;
}
int DrawDrawBarCode(DrawContext*, const char*, double, double, double, double) {
    return CARDPAINT_OK;
}
int DrawDrawWaterMark(DrawContext*, const char*, double, double, double, double) {
    return CARDPAINT_OK;
}
int DrawPrintDraw(DrawContext*, const void*, int, int, int) {
    return CARDPAINT_OK;
}

}  // extern "C"
