/*
 * Draws the console's screens into mOut from mState. show frames each menu with borders and a
 * title and picks the body by mState.menu. The device and station screens fetch their lists
 * through mRequests and refill mState.devices or mState.stations, so that a later key maps to the
 * id shown beside it. Tests compare these screens byte for byte, so the spacing in every text
 * matters.
 */
#include "MenuScreens.h"

#include <cstdio>
#include <string>

namespace devconsole {

namespace {

// Tests compare whole screens against copies of these strings, padding and tabs included.
const char* const kBorder = "*-------------------------------------------------------*\n";
const char* const kPrompt = "     请输入(0-9):";
const char* const kExitLine = "*    0:退出程序                                           *\n";
const char* const kPreviousLine = "*    9:上一页                                    *\n";

const char* const kStartLines =
    "*                                                       *\n"
    "*    1:打开连接的所有机构(自动) (无论什么机构)                                *\n"
    "*    2:打开连接的首个COM口机构(自动)               \t\t\t*\n"
    "*    3:打开连接的KQUSB的机构(自动) （长短模块、批签机、高速制证机等）                "
    "                *\n"
    "*    4:打开连接的DS打印机做机构(自动) ()                                *\n";

const char* const kSerialLines =
    "*    1:自动尝试机构类型                  *\n"
    "*    2:1批签机FF款                  *\n"
    "*    3:F001                  *\n"
    "*    4:F003                  *\n";

const char* const kUsbLines =
    "*    1:自动尝试机构类型                  *\n"
    "*    2短模块(单签机)00款                  *\n"
    "*    3短模块(单签机)01款                  *\n"
    "*    4长模块02款                  *\n"
    "*    5翻转模块(360)09款                  *\n"
    "*    6翻转模块(固定翻转) 19款                   *\n"
    "*    7直角翻转模块70款                  *\n"
    "*    8高速制证机80款                  *\n"
    "*    9长模块88款                  *\n";

const char* const kPrinterLines = "*     1:DS打印机款F002                   *\n";

// actions() appends the connection, model and device id to each head, giving one line per action
// key 1 to 5.
const char* const kActionHeads[] = {"*    1:操作1次，使用[", "*   2:循环1000次，使用[",
                                    "*   3:循环1次，使用[", "*   4:断电，使用[",
                                    "*   5:获取状态，使用["};

// Entries 0 to 7 on page 1; page 2 goes on with entry 9.
constexpr int kPageOneFirst = 0;
// Page one shows list entries 0 to 7 as keys 1 to 8. Page two starts at entry 9 and shows at most
// 7 entries.
constexpr int kPageOneCount = 8;
constexpr int kPageTwoFirst = 9;
constexpr int kPageTwoCount = 7;

// A text or integer member of an entry; entries that are not objects count as
// empty rather than stopping the console.
std::string textOf(const Json::Value& entry, const char* key) {
    // A missing key or a value of another type also gives ""; {"part_name":5} gives "".
    if (!entry.isObject() || !entry[key].isString()) return "";
    return entry[key].asString();
}

int intOf(const Json::Value& entry, const char* key) {
    // A string id such as "3" is not an int, so it gives 0.
    return entry.isObject() && entry[key].isInt() ? entry[key].asInt() : 0;
}

}  // namespace

void MenuScreens::show() {
    mOut << "\n" << kBorder;
    title();
    switch (mState.menu) {
        case menu::kStart:
            mOut << kStartLines << kExitLine;
            break;
        case menu::kSerial:
            mOut << kSerialLines << kPreviousLine << kExitLine;
            break;
        case menu::kUsb:
            mOut << kUsbLines << kExitLine;
            break;
        case menu::kPrinter:
            mOut << kPrinterLines << kPreviousLine << kExitLine;
            break;
        case menu::kDevices:
            // When listing fails, the screen ends without the closing border and prompt.
            if (!deviceList()) return;
            break;
        case menu::kActions:
            actions();
            break;
        case menu::kTargetPage1:
            stations(false, false);
            break;
        case menu::kTargetPage2:
            stations(true, false);
            break;
        case menu::kStartPage1:
            stations(false, true);
            break;
        case menu::kStartPage2:
            stations(true, true);
            break;
        // An unknown menu shows only the title between the borders, followed by the prompt.
        default:
            break;
    }
    mOut << kBorder << kPrompt;
}

void MenuScreens::title() {
    mOut << "*            机构 Demo(" << connectionText(mState.connIndex)
         << modelName(mState.modelIndex) << " )                                *\n";
}

bool MenuScreens::deviceList() {
    const Reply reply = mRequests.deviceInfo(mState.target());
    // On any failure nothing follows the title, and mState.devices keeps its old entries.
    if (reply.result != 0 || !reply.doc.isObject() || !reply.doc["data"].isArray()) return false;
    mOut << "*    1:全部进行                *\n";
    // The list is rebuilt only after a good reply, so key n refers to devices[n-2].
    mState.devices.clear();
    const Json::Value& data = reply.doc["data"];
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
        const Json::Value& device = data[i];
        const std::string id = textOf(device, "DevID");
        // Numbering starts at 2 because key 1 selects all devices.
        mOut << "*    " << i + 2 << ":尝试[" << textOf(device, "deviceType_hex") << "]["
             << textOf(device, "deviceType_c") << "][" << id
             << "]机构进行操作                                       *\n";
        mState.devices.push_back(id);
    }
    mOut << kPreviousLine << kExitLine;
    return true;
}

void MenuScreens::actions() {
    for (const char* head : kActionHeads) {
        mOut << head << connectionText(mState.connIndex) << "]   类型["
             << modelName(mState.modelIndex) << "]    [" << mState.devId << "]           *\n";
    }
    mOut << kExitLine;
}

void MenuScreens::stations(bool secondPage, bool startKind) {
    const Reply reply = mRequests.partList(mState.target());
    // reply.doc is indexed only when it is an object.
    const Json::Value* data = reply.doc.isObject() ? &reply.doc["data"] : nullptr;
    // A failed or empty list shows one error line and the exit line, with no next-page line, and
    // leaves mState.stations unchanged.
    if (reply.result != 0 || data == nullptr || !data->isArray() || data->empty()) {
        mOut << "*    无法获取工位列表                                 *\n" << kExitLine;
        return;
    }
    mState.stations.clear();
    // Key 0 goes back a page on page two but exits on page one.
    mOut << (secondPage ? "*    0:上一页                                           *\n"
                        : kExitLine);
    const int first = secondPage ? kPageTwoFirst : kPageOneFirst;
    const int count = secondPage ? kPageTwoCount : kPageOneCount;
    // The loop is bounded by both the page size and the list. With 10 stations, page one shows
    // entries 0 to 7 and page two shows only entry 9.
    for (int n = 0; n < count && first + n < static_cast<int>(data->size()); ++n) {
        const Json::Value& part = (*data)[first + n];
        const int id = intOf(part, "part_id");
        char head[96];
        if (startKind) {
            // startKind chooses the start-station wording; otherwise the target wording is used.
            std::snprintf(head, sizeof(head), "*    %d:尝试由工位发出[%d] [", n + 1, id);
        } else {
            std::snprintf(head, sizeof(head), "*    %d:尝试到达工位[%d] [", n + 1, id);
        }
        mOut << head << textOf(part, "part_name") << "]                                      *\n";
        // mState.stations[n] holds the id shown as key n+1.
        mState.stations.push_back(id);
    }
    // The next-page line is printed on both pages, even when no entries are left.
    mOut << "*    9:下 一页                                       *\n";
}

}  // namespace devconsole
