// Pictures and QR codes composited onto the canvas.
#include <Magick++.h>
#include <qrencode.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrawContext.h"
#include "ExceptionBoundary.h"
#include "Pixels.h"
#include "QrBitmap.h"
#include "cardpaint.h"

namespace {

// The format a picture without a signature is in, from its file name's extension:
// Targa and icon files; empty for every other name.
std::string unsignedFormatOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot != 4) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return extension == "TGA" || extension == "ICO" ? extension : std::string();
}

struct FreeQrCode {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// Fits picture within w x h (keeping its aspect ratio) and places its top left corner
// at (x, y).
void placePicture(DrawContext& canvas, Magick::Image& picture, double x, double y, double w,
                  double h) {
    // A photograph whose file says it was taken turned (a camera's orientation tag) is
    // set upright first, as every viewer shows it.
    if (picture.orientation() != MagickCore::UndefinedOrientation &&
        picture.orientation() != MagickCore::TopLeftOrientation) {
        picture.autoOrient();
    }
    // Compositing takes the picture's channels as they are: a CMYK photograph (or one in
    // another colour space) is turned into the canvas's RGB first, or its colours come out
    // inverted.
    const MagickCore::ColorspaceType space = picture.colorSpace();
    if (space != MagickCore::sRGBColorspace && space != MagickCore::RGBColorspace &&
        space != MagickCore::GRAYColorspace && space != MagickCore::UndefinedColorspace) {
        picture.colorSpace(MagickCore::sRGBColorspace);
    }
    picture.resize(Magick::Geometry(cardpaint::wholeSize(w), cardpaint::wholeSize(h)));
    canvas.image->composite(picture, cardpaint::wholeOffset(x), cardpaint::wholeOffset(y),
                            Magick::AtopCompositeOp);
}

// The picture in the file named path, the name taken literally. The imaging library
// would read a name such as "xc:black" or "photo.png[2]" as a pattern or a coder
// request, draw something other than the file, or (for "text:...") abort the process.
// The file's bytes are decoded by their content instead.
Magick::Image readPictureFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes;
    if (file) {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file && !file.eof()) {
        throw std::runtime_error(std::string("unable to read picture file `") + path + "'");
    }
    if (bytes.empty()) {
        throw std::runtime_error(std::string("empty or unreadable picture file `") + path + "'");
    }
    const Magick::Blob blob(bytes.data(), bytes.size());
    try {
        Magick::Image picture;
        picture.read(blob);
        return picture;
    } catch (const Magick::Error&) {
        // Some formats carry no signature; their file name says what they are.
        const std::string format = unsignedFormatOf(path);
        if (format.empty()) {
            throw;
        }
        Magick::Image picture;
        picture.magick(format);
        picture.read(blob);
        return picture;
    }
}

}  // namespace

extern "C" {

int DrawDrawImage(DrawContext* canvas, const char* path, double x, double y, double w, double h) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    if (path == nullptr) {
        return CARDPAINT_IMAGE_ERROR;
    }
    return cardpaint::guarded(__func__, [&] {
        Magick::Image picture = readPictureFile(path);
        placePicture(*canvas, picture, x, y, w, h);
        return CARDPAINT_OK;
    });
}

int DrawDrawImageBlob(DrawContext* canvas, const void* data, int length, double x, double y,
                      double w, double h) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    if (data == nullptr || length <= 0) {
        return CARDPAINT_IMAGE_ERROR;
    }
    return cardpaint::guarded(__func__, [&] {
        Magick::Image picture;
        picture.read(Magick::Blob(data, static_cast<size_t>(length)));
        placePicture(*canvas, picture, x, y, w, h);
        return CARDPAINT_OK;
    });
}

int DrawDrawQRCode(DrawContext* canvas, const char* text, double x, double y, double w, double h) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    std::puts("qrencode test");
    std::unique_ptr<QRcode, FreeQrCode> code(
        text == nullptr ? nullptr : QRcode_encodeString(text, 3, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code) {
        std::puts("NULL returned");
        return CARDPAINT_FAILED;
    }
    size_t size = 0;
    cardpaint::BitmapBytes bmp = cardpaint::renderQrBitmap(code->data, code->width, size);
    if (!bmp) {
        // The host process keeps running; the caller sees the same code as a failed encoding.
        std::puts("Out of memory");
        return CARDPAINT_FAILED;
    }
    return cardpaint::guarded(__func__, [&] {
        Magick::Image picture;
        picture.read(Magick::Blob(bmp.get(), size));
        placePicture(*canvas, picture, x, y, w, h);
        return CARDPAINT_OK;
    });
}

}  // extern "C"
