/*
 * Connects to the simulator's control socket and runs a reader thread that splits the incoming
 * bytes into lines, parses each line as JSON, and stores "result" events and the request frames
 * the boards received in lists guarded by one mutex. request() writes one action line carrying a
 * fresh id and waits on the condition variable until the reader files the result with that id.
 * barrier() sends a "status" action so that requests() and clearRequests() see every frame sent
 * before it. awaitState and awaitRequest wait on the same condition variable, which readLoop also
 * signals when the socket closes.
 */
#include "ControlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kqtest {

namespace {

using Clock = std::chrono::steady_clock;

// Splits on whitespace and reads each token in base 16, so "AA 00 05" gives {0xAA, 0x00, 0x05}.
std::vector<uint8_t> parseHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    return bytes;
}

// A request frame: AA BB, length, then package, command and data with every
// 0xAA followed by a stuffed 0x00, and the check byte.
bool decodeRequest(const std::vector<uint8_t>& wire, SeenRequest& out) {
    // Nine bytes is the smallest frame: a four-byte header, package, command and the check byte.
    if (wire.size() < 9) return false;
    std::vector<uint8_t> body;
    // Stops before the last byte, so the check byte is never stored; after an 0xAA the stuffed
    // 0x00 is skipped.
    for (size_t i = 4; i + 1 < wire.size(); ++i) {
        body.push_back(wire[i]);
        if (wire[i] == 0xAA) ++i;
    }
    if (body.size() < 4) return false;
    // The command is little-endian after the two package bytes, so body bytes 34 12 give 0x1234.
    out.command = static_cast<uint16_t>(body[2] | body[3] << 8);
    out.data.assign(body.begin() + 4, body.end());
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps a terminating zero only when the path is shorter than sun_path.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ControlClient::ControlClient() {
    const char* path = std::getenv("KIOSK_SIM_CONTROL");
    // Without the variable mFd stays -1, so connected() is false and request() returns null.
    if (path != nullptr) start(connectTo(path));
}

ControlClient::ControlClient(const std::string& path, int connectWaitMs) {
    // The simulator creates its socket after it started: poll for it, bounded.
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectWaitMs);
    int fd = connectTo(path);
    // Retries every 20 ms until a connect succeeds or the deadline passes.
    while (fd < 0 && Clock::now() < deadline) {
        usleep(20000);
        fd = connectTo(path);
    }
    start(fd);
}

void ControlClient::start(int fd) {
    // A failed connect starts no reader thread.
    if (fd < 0) return;
    mFd = fd;
    mReader = std::thread([this] { readLoop(); });
}

ControlClient::~ControlClient() {
    // The reader's 50 ms poll lets it see mStop quickly; joining before close keeps it from
    // reading a closed descriptor.
    mStop = true;
    if (mReader.joinable()) mReader.join();
    if (mFd >= 0) close(mFd);
}

void ControlClient::readLoop() {
    std::string pending;
    std::vector<char> buffer(65536);
    while (!mStop) {
        pollfd p{mFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(mFd, buffer.data(), buffer.size());
        // End of stream or a read error ends the loop.
        if (n <= 0) break;
        pending.append(buffer.data(), static_cast<size_t>(n));
        // A line split across reads waits in pending until its newline arrives.
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            handle(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    // Marking the socket closed wakes every waiter, so none waits out its full timeout.
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mArrived.notify_all();
}

void ControlClient::handle(const std::string& line) {
    Json::Value event;
    std::istringstream in(line);
    // Lines that are not JSON objects are ignored.
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &event, nullptr) ||
        !event.isObject()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    const std::string kind = event["event"].asString();
    if (kind == "result") {
        mResults.push_back(event);
        mArrived.notify_all();
        return;
    }
    if (kind != "frame" && kind != "change") return;
    // Only frame and change events count as activity for awaitState; results do not.
    ++mActivity;
    // Only frames arriving at a board at the frame layer are recorded as requests.
    if (kind == "frame" && event["dir"].asString() == "in" &&
        event["layer"].asString() == "frame") {
        SeenRequest seen;
        seen.device = event["device"].asString();
        if (decodeRequest(parseHex(event["hex"].asString()), seen)) mRequests.push_back(seen);
    }
    mArrived.notify_all();
}

Json::Value ControlClient::request(Json::Value action, int timeoutMs) {
    if (mFd < 0) return Json::Value();
    std::unique_lock<std::mutex> lock(mMutex);
    // The lock is released for the write, so the reader keeps filing events meanwhile.
    const int id = mNextId++;
    lock.unlock();
    action["id"] = id;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string line = Json::writeString(writer, action) + "\n";
    if (write(mFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return Json::Value();
    }
    lock.lock();
    Json::Value found;
    // Only the matching result is removed; others stay for their own callers. A timeout or a
    // closed socket leaves found null.
    mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (auto it = mResults.begin(); it != mResults.end(); ++it) {
            if ((*it)["id"].asInt() == id) {
                found = *it;
                mResults.erase(it);
                return true;
            }
        }
        return mClosed;
    });
    return found;
}

Json::Value ControlClient::mechanism(int board) {
    Json::Value action;
    action["action"] = "mechanism";
    action["board"] = board;
    return request(action)["mechanism"];
}

Json::Value ControlClient::card(int board) {
    return mechanism(board)["card"];
}

Json::Value ControlClient::printer(int index) {
    Json::Value action;
    action["action"] = "printer_state";
    action["printer"] = index;
    return request(action)["printer"];
}

bool ControlClient::fault(int index, const std::string& kind, int count, int cmd,
                          Json::Value extra) {
    extra["kind"] = kind;
    extra["count"] = count;
    if (cmd >= 0) extra["cmd"] = cmd;
    return action("printer_fault", index, extra);
}

bool ControlClient::action(const std::string& name, int index, Json::Value members) {
    members["action"] = name;
    members["printer"] = index;
    return request(members)["ok"].asBool();
}

std::vector<SeenRequest> ControlClient::requests() {
    // The barrier makes the copy include every frame sent before this call.
    barrier();
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<uint16_t> ControlClient::commands() {
    std::vector<uint16_t> codes;
    for (const SeenRequest& r : requests()) codes.push_back(r.command);
    return codes;
}

void ControlClient::barrier() {
    // A board's frame event is sent before its reply, and the socket keeps
    // order: once an action's result is here, every earlier frame is too.
    Json::Value action;
    action["action"] = "status";
    request(action);
}

void ControlClient::clearRequests() {
    barrier();
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.clear();
}

bool ControlClient::awaitState(const std::function<bool()>& holds, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::unique_lock<std::mutex> lock(mMutex);
        // Taken before asking, so that a change while holds() runs is not missed.
        const uint64_t seen = mActivity;
        lock.unlock();
        if (holds()) return true;
        lock.lock();
        // Fails on the deadline or a closed socket; otherwise some activity arrived and holds() is
        // asked again.
        if (!mArrived.wait_until(lock, deadline, [&] { return mActivity != seen || mClosed; }) ||
            mClosed) {
            return false;
        }
    }
}

bool ControlClient::awaitRequest(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return !mRequests.empty() || mClosed; });
    // The list decides, so a request filed just at the timeout still counts.
    return !mRequests.empty();
}

}  // namespace kqtest
