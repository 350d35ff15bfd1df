// The finished card picture: a BMP in memory or a picture file.
#include <Magick++.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bilevel.h"
#include "DrawContext.h"
#include "ExceptionBoundary.h"
#include "Pixels.h"
#include "PreviewName.h"
#include "cardpaint.h"

namespace {

constexpr size_t kPathCapacity = 256;
constexpr double kDotsPerInch = 300.0;

// Cuts picture to the part of rect that lies on it. A rectangle without area, or one
// wholly off the picture, leaves no picture to hand out: that is an error, whatever the
// canvas's colour form.
void cutTo(Magick::Image& picture, const CommitRect& rect) {
    const size_t width = cardpaint::wholeSize(rect.width);
    const size_t height = cardpaint::wholeSize(rect.height);
    const long x = cardpaint::wholeOffset(rect.x);
    const long y = cardpaint::wholeOffset(rect.y);
    if (x == 0 && y == 0 && width == picture.columns() && height == picture.rows()) {
        return;  // the whole picture: nothing to copy
    }
    // Offsets and sizes stay within +-1e9, so the sums below cannot overflow a long long.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right =
        std::min<long long>(x + static_cast<long long>(width), picture.columns());
    const long long bottom =
        std::min<long long>(y + static_cast<long long>(height), picture.rows());
    if (right <= left || bottom <= top) {
        throw std::range_error("output rectangle holds no pixel of the canvas");
    }
    picture.crop(Magick::Geometry(static_cast<size_t>(right - left),
                                  static_cast<size_t>(bottom - top), static_cast<ssize_t>(left),
                                  static_cast<ssize_t>(top)));
    picture.repage();
}

void rotateBy(Magick::Image& picture, int degrees) {
    if (degrees % 360 != 0) {
        picture.rotate(degrees);
    }
}

// A monochrome canvas's pixels after mirroring, cutting and rotating: the geometric steps
// run on the full-tone picture so that the dither is the last step and stays exact for
// every angle.
cardpaint::Bilevel bilevelOf(Magick::Image picture, const DrawContext& canvas, bool cutFirst) {
    if (cutFirst) {
        cutTo(picture, canvas.commitRect);
    }
    if (canvas.flip) {
        picture.flip();
    }
    if (!cutFirst) {
        cutTo(picture, canvas.commitRect);
    }
    rotateBy(picture, canvas.rotation);
    cardpaint::Bilevel bits = cardpaint::Bilevel::dither(picture);
    if (canvas.negate) {
        bits.negate();
    }
    return bits;
}

void toGreyUnlessColour(Magick::Image& picture, const DrawContext& canvas) {
    if (canvas.colorOutput == 0) {
        picture.quality(100);
        picture.type(Magick::GrayscaleType);
    }
}

// The format the file name's extension names when the imaging library can write it;
// otherwise the BMP format.
std::string formatOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot + 1 == name.size()) {
        return "BMP";
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    try {
        if (Magick::CoderInfo(extension).isWritable()) {
            return extension;
        }
    } catch (const Magick::Exception&) {
    }
    return "BMP";
}

// Writes all of bytes to an open descriptor and closes it; false when any part failed.
bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            ok = false;
        }
    }
    return ::close(fd) == 0 && ok;
}

// A new file next to name that nobody else uses, or -1 with temporary empty.
int openTemporary(const std::string& name, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = name + ".part" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) {
                temporary.clear();
            }
            return fd;
        }
    }
    temporary.clear();
    return -1;
}

// Writes bytes to the file name. A regular file (new or replaced) is written under a
// temporary name and renamed into place once complete, so that a failed write (a full
// disk, a size limit) leaves no half-written picture and keeps the file that was there.
// Devices, pipes and symbolic links are written through as they are.
bool writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    struct stat existing {};
    const bool exists = ::lstat(name.c_str(), &existing) == 0;
    if (!exists || S_ISREG(existing.st_mode)) {
        std::string temporary;
        const int fd = openTemporary(name, temporary);
        if (fd >= 0) {
            if (exists) {
                (void)::fchmod(fd, existing.st_mode & 07777);
            }
            if (writeAll(fd, bytes) && ::rename(temporary.c_str(), name.c_str()) == 0) {
                return true;
            }
            ::unlink(temporary.c_str());
            return false;
        }
        // No room for a second name (a name at the length limit): write in place.
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    if (writeAll(fd, bytes)) {
        return true;
    }
    if (!exists) {
        ::unlink(name.c_str());
    }
    return false;
}

// Encodes picture in memory and writes the bytes to exactly the file name given: the
// imaging library would read a name such as "card%d.bmp" as a pattern, or one starting
// with "|" as a command, and write elsewhere than the name handed back.
int writeEncoded(Magick::Image& picture, const std::string& format, const std::string& name) {
    Magick::Blob blob;
    picture.write(&blob, format);
    const auto* data = static_cast<const unsigned char*>(blob.data());
    const std::vector<unsigned char> bytes(data, data + blob.length());
    return writeFile(name, bytes) ? CARDPAINT_OK : CARDPAINT_IMAGE_ERROR;
}

int writePreview(DrawContext& canvas, const std::string& name) {
    Magick::Image picture = *canvas.image;
    if (canvas.monochrome) {
        const bool pbm =
            name.find(".PBM") != std::string::npos || name.find(".pbm") != std::string::npos;
        const cardpaint::Bilevel bits = bilevelOf(picture, canvas, false);
        const std::string format = pbm ? "PBM" : formatOf(name);
        if (format == "PBM" || format == "BMP") {
            return writeFile(name, format == "PBM" ? bits.pbm() : bits.bmp(kDotsPerInch))
                       ? CARDPAINT_OK
                       : CARDPAINT_IMAGE_ERROR;
        }
        Magick::Image flat = bits.picture();
        flat.density(Magick::Geometry(300, 300));
        flat.type(Magick::BilevelType);
        return writeEncoded(flat, format, name);
    }
    // The canvas is opaque; an alpha channel left by compositing would only widen the
    // output to 32 bits per pixel.
    picture.matte(false);
    toGreyUnlessColour(picture, canvas);
    cutTo(picture, canvas.commitRect);
    rotateBy(picture, canvas.rotation);
    return writeEncoded(picture, formatOf(name), name);
}

}  // namespace

extern "C" {

int DrawSetCommitCanvasRect(DrawContext* canvas, double x, double y, double width, double height) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->commitRect = {x, y, width, height};
    return CARDPAINT_OK;
}

int DrawSetPreviewImg(DrawContext* canvas, int param, int degrees, int flip, int negate,
                      float scale) {
    if (!cardpaint::isLiveCanvas(canvas)) {
        return CARDPAINT_NO_CANVAS;
    }
    canvas->imageParam = param;
    canvas->rotation = degrees;
    canvas->flip = static_cast<unsigned char>(flip);
    canvas->negate = static_cast<unsigned char>(negate);
    canvas->imageScale = scale;
    return CARDPAINT_OK;
}

int DrawCommitCanvas(DrawContext* canvas, void* out, int* length) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    if (length == nullptr) {
        return CARDPAINT_FAILED;
    }
    return cardpaint::guarded(__func__, [&] {
        Magick::Image picture = *canvas->image;
        std::vector<unsigned char> bytes;
        if (canvas->monochrome) {
            bytes = bilevelOf(picture, *canvas, true).bmp(kDotsPerInch);
        } else {
            picture.matte(false);
            cutTo(picture, canvas->commitRect);
            toGreyUnlessColour(picture, *canvas);
            rotateBy(picture, canvas->rotation);
            Magick::Blob blob;
            picture.write(&blob, "BMP");
            const auto* data = static_cast<const unsigned char*>(blob.data());
            bytes.assign(data, data + blob.length());
        }
        const int needed = static_cast<int>(bytes.size());
        if (out == nullptr || *length < needed) {
            *length = needed;
            return CARDPAINT_NO_ROOM;
        }
        std::memcpy(out, bytes.data(), bytes.size());
        *length = needed;
        return CARDPAINT_OK;
    });
}

int DrawGetPreviewImg(DrawContext* canvas, int, int, char* path) {
    if (!cardpaint::isLiveCanvas(canvas) || !canvas->image) {
        return CARDPAINT_NO_CANVAS;
    }
    if (path == nullptr) {
        return CARDPAINT_FAILED;
    }
    return cardpaint::guarded(__func__, [&] {
        const size_t given = strnlen(path, kPathCapacity - 1);
        const std::string name = given > 0 ? std::string(path, given)
                                           : cardpaint::previewFileName(canvas, std::time(nullptr));
        const int result = writePreview(*canvas, name);
        if (result == CARDPAINT_OK) {
            // The name read from path is never longer than it was, and a generated name
            // takes at most 36 bytes.
            std::memcpy(path, name.c_str(), name.size() + 1);
        }
        return result;
    });
}

}  // extern "C"
