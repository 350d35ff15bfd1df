/*
 * Turns a JSON print request into a printed card through the first SDK instance. libDrawCR80Image
 * reads the conditions and PrintSettings, settles the card type and model, and prepares a canvas.
 * It then has DrawContents draw the address, authority and date text. Next it commits the canvas
 * twice, first for the size and then for the bytes, optionally fetches the preview, and prints. It
 * always clears the canvas at the end once drawing began. DrawAddrLen splits a long UTF-8 address
 * into two lines by an estimated width. The lenient member readers let missing or mistyped fields
 * fall back to defaults, and every outcome is written to the result buffer as a result document.
 */
#include "CardPrint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLog.h"
#include "DemoResult.h"
#include "LibCR80SDK.h"

namespace {

// Card size in pixels: the default canvas size, and the size the shifts in libDrawCR80Image are
// measured against.
constexpr int kCardWidth = 1016;
constexpr int kCardHeight = 648;
constexpr size_t kAddressCapacity = 255;  // the longest address drawn is 254 bytes
const char* const kFont = "./fonts/msyh.ttc";

// Members are read with the JSON library's conversions (a number where a text or a
// flag is expected still counts); a member that is absent, null or cannot be converted
// (an object, or a text where a number is expected) keeps its default, so odd requests
// cannot throw.
const Json::Value* member(const Json::Value& object, const char* key, Json::ValueType type) {
    // A non-object yields nullptr, so members of an absent PrintSettings (a null value) all read
    // as defaults. find takes an explicit end, so the key needs no other handling.
    if (!object.isObject()) return nullptr;
    const Json::Value* v = object.find(key, key + std::strlen(key));
    // Example: "width": "wide" is not convertible to int and keeps the default 1016, while
    // "isRotate180": 1 converts and reads as true.
    return v && !v->isNull() && v->isConvertibleTo(type) ? v : nullptr;
}

std::string text(const Json::Value& object, const char* key) {
    const Json::Value* v = member(object, key, Json::stringValue);
    return v ? v->asString() : std::string();
}

bool flag(const Json::Value& object, const char* key, bool otherwise) {
    const Json::Value* v = member(object, key, Json::booleanValue);
    return v ? v->asBool() : otherwise;
}

int number(const Json::Value& object, const char* key, int otherwise) {
    const Json::Value* v = member(object, key, Json::intValue);
    return v ? v->asInt() : otherwise;
}

// True for any member that exists, even a null one. This is why the card type lookup below can be
// overridden by a present but empty value.
bool present(const Json::Value& object, const char* key) {
    return object.isObject() && object.isMember(key);
}

// The address cut to 254 bytes at a character boundary.
std::string boundedAddress(const std::string& address) {
    // Texts of up to 254 bytes are returned as they are. For longer ones the cut starts at byte
    // 254 and steps back over continuation bytes, so a multibyte character crossing that point is
    // dropped whole. The result never exceeds 254 bytes, which fits the 255-byte line buffers with
    // their NUL.
    if (address.size() < kAddressCapacity) return address;
    size_t n = kAddressCapacity - 1;
    while (n > 0 && (static_cast<unsigned char>(address[n]) & 0xC0) == 0x80) --n;
    return address.substr(0, n);
}

int drawText(LibCR80SDK& sdk, const char* printer, const std::string& s, double x, double y) {
    return sdk.libCR80DrawText(printer, s.c_str(), 0, x, y, 0, 0);
}

int finish(int code, char* result) {
    return result_json_code(code, result, "");
}

}  // namespace

// Splits text by an estimated width: ASCII counts 0.5 and any other character 1. A byte that is no
// valid lead byte is copied alone with width 1. Once the running total exceeds maxWidth - 1, that
// character and every later one go to line2. With maxWidth 21, twenty CJK characters stay on line1
// and the twenty-first starts line2; forty ASCII characters fit on line1. Each buffer must hold
// strlen(text) + 1 bytes.
void DrawAddrLen(int maxWidth, const char* text, char* line1, char* line2) {
    const size_t length = std::strlen(text);
    size_t n1 = 0, n2 = 0;
    double total = 0;
    bool second = false;
    for (size_t i = 0; i < length;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t bytes = 1;
        double width = 1;
        if (lead < 0x80) {
            width = 0.5;
        } else if ((lead & 0xE0) == 0xC0) {
            bytes = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            bytes = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            bytes = 4;
        } else if ((lead & 0xFC) == 0xF8) {
            bytes = 5;
        } else if ((lead & 0xFE) == 0xFC) {
            bytes = 6;
        }
        // A character cut short by the end of the text ends there.
        if (bytes > length - i) bytes = length - i;
        total += width;
        // second is never cleared, so a narrow character after the break still goes to line2.
        if (total > maxWidth - 1) second = true;
        if (second) {
            std::memcpy(line2 + n2, text + i, bytes);
            n2 += bytes;
        } else {
            std::memcpy(line1 + n1, text + i, bytes);
            n1 += bytes;
        }
        i += bytes;
    }
    // Both lines are always terminated, so an empty line2 is drawn as an empty string.
    line1[n1] = 0;
    line2[n2] = 0;
}

int DrawContents(const char* printer, Json::Value& cardData, double dx, double dy) {
    LibCR80SDK* sdk = firstSdk();
    if (!sdk) return -1;
    writeLog("cr80_print_gx begin");
    // Font size 30 from the bundled font file; a failure ends the drawing with the SDK's code
    // before anything is drawn.
    int rc = sdk->libCR80SetFont(printer, kFont, 30);
    if (rc != 0) return rc;
    // Text starts at 252, 480 on the card, moved by the shift: dx 10 gives x 262.
    const int x = static_cast<int>(dx) + 252;
    const int y = static_cast<int>(dy) + 480;
    const std::string address = boundedAddress(text(cardData, "residence_address"));
    // The test counts bytes, not width: up to 21 bytes (seven CJK characters) go on one line, and
    // anything longer is split by DrawAddrLen.
    if (address.size() <= 21) {
        rc = drawText(*sdk, printer, address, x, y);
    } else {
        char line1[kAddressCapacity] = {0};
        char line2[kAddressCapacity] = {0};
        DrawAddrLen(21, address.c_str(), line1, line2);
        // Each draw replaces rc, so the function returns the code of the last draw, the date.
        rc = drawText(*sdk, printer, line1, x, y);
        rc = drawText(*sdk, printer, line2, x, 528);
    }
    const std::string authority = text(cardData, "authority1");
    rc = drawText(*sdk, printer, authority, x, 576);
    writeLog("绘制" + authority + " r=" + std::to_string(rc));
    const std::string date = text(cardData, "qzrq1");
    // The date sits 550 pixels right of the other texts, on the authority's line moved by dy.
    rc = drawText(*sdk, printer, date, x + 550, static_cast<int>(dy) + 576);
    writeLog("绘制" + date + " r=" + std::to_string(rc));
    writeLog("cr80_print_gx end");
    return rc;
}

int libDrawCR80Image(const char* printer, const char* request, char* result) {
    writeLog("print_by_json begin");
    Json::Value doc;
    // Text that does not parse, including a null request, gives -1.
    if (parseJson(request, doc) != 0) return finish(-1, result);
    if (!present(doc, "conditions") || !doc["conditions"].isObject())
        return result_json_code(13, result, "不存在conditions");
    const Json::Value& conditions = doc["conditions"];
    // When PrintSettings is absent this is a null value, and every setting below takes its
    // default.
    const Json::Value& settings = conditions["PrintSettings"];
    // "isDebug" has no effect.
    const bool rotate = flag(settings, "isRotate180", false);
    const bool exportFile = flag(settings, "export_file", false);
    const int width = number(settings, "width", kCardWidth);
    const int height = number(settings, "height", kCardHeight);
    const bool monochrome = flag(settings, "nMonoChroMode", false);

    // The last of these that is present names the card type.
    std::string cardType;
    // Order: PrintSettings.CardType, then conditions' CardType, cardType and card_type. For
    // example, conditions holding both CardType "X" and card_type "JZZGD" give "JZZGD", and a
    // present non-text value gives an empty type and code 13.
    if (present(settings, "CardType")) cardType = text(settings, "CardType");
    for (const char* key : {"CardType", "cardType", "card_type"})
        if (present(conditions, key)) cardType = text(conditions, key);
    if (cardType.empty()) return result_json_code(13, result, "不存在cardType");

    LibCR80SDK* sdk = firstSdk();
    // Code 1114 when no SDK instance is loaded; the canvas is not touched.
    if (!sdk) return finish(1114, result);
    int rc = sdk->libCR80PrepareCanvas(printer, 0, monochrome ? 1 : 0);
    if (rc != 0) return finish(rc, result);
    // Rotation is passed as 180 or 0 degrees; the returned code is not checked.
    sdk->libCR80SetPreviewImg(printer, 0, rotate ? 180 : 0, 0, 0, 0.0f);

    // DevID is the model name unless the card type maps to a fixed one. JZZGX also marks the
    // rectangle 0,0 to 574,198 to be erased.
    std::string model = text(conditions, "DevID");
    if (cardType == "JZZGD") {
        model = "TRC44";
    } else if (cardType == "JZZGX") {
        model = "TRC45";
        sdk->libCR80SetEraseRect(printer, 0, 0, 574, 198);
    } else if (cardType == "WZWGRFWK") {
        model = "FRC4504";
    } else if (cardType == "JZZHN") {
        model = "TRC46";
    }

    const Json::Value& registered = conditions["RegisterData"];
    // The first RegisterData entry supplies the card's fields when RegisterData is a non-empty
    // array; otherwise the fields are read from the conditions themselves.
    Json::Value cardData = registered.isArray() && !registered.empty() ? registered[0] : conditions;
    writeLog("cr80_print[" + model + "]");
    // Half the difference to the card's size, rounded toward zero; computed wide so
    // that any int size gives a shift that fits.
    const int dx = static_cast<int>((static_cast<long long>(width) - kCardWidth) / 2);
    const int dy = static_cast<int>((static_cast<long long>(height) - kCardHeight) / 2);
    rc = DrawContents(printer, cardData, dx, dy);
    if (rc == 0) {
        const int drawn = 0;
        writeLog("draw_graphics_size[" + model + "]");
        writeLog("draw_graphics_to_arrays[" + model + "][" + std::to_string(drawn) + "]");
        // Asked without a buffer, the SDK only reports the size it needs; some SDKs
        // answer that call with a "buffer too small" code, so only the size counts.
        int size = 0;
        sdk->libCR80CommitCanvas(printer, nullptr, &size);
        rc = size > 0 ? 0 : -1;
        if (rc == 0) {
            // Sized from the first commit's answer, then filled by the second commit, which may
            // update size.
            std::vector<char> data(static_cast<size_t>(size), 0);
            rc = sdk->libCR80CommitCanvas(printer, data.data(), &size);
            if (rc == 0 && exportFile) {
                char path[1024] = {0};
                int pathLength = 0;
                rc = sdk->libCR80GetPreviewImg(printer, data.data(), path, &pathLength);
            }
            // Never passes more bytes than the buffer holds, even if the second commit reports a
            // larger size.
            const int printSize = std::min(size, static_cast<int>(data.size()));
            if (rc == 0) rc = sdk->libCR80PrintDraw(printer, data.data(), printSize, 0, 0);
        }
    }
    // Reached after every attempt once the canvas was prepared, whatever the drawing or printing
    // returned.
    sdk->libCR80ClearCanvas(printer);
    return finish(rc, result);
}
