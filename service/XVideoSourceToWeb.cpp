/*
 * Serves pictures from a video source over HTTP, either one JPEG per request or an MJPEG stream.
 * One VideoSourceData receives frames through the pointer that VideoSourceListener returns, and
 * both Create functions hand that same object to their handlers. The JPEG handler encodes the
 * latest picture and sends it as a single response. The MJPEG handler writes a multipart header
 * and a first part, then arms a timer and sends one part per tick. The stream ends when an error,
 * a stopped source or a failed send closes the connection.
 */
#include "XVideoSourceToWeb.h"

#include <chrono>

#include "VideoSourceData.h"

namespace {

// This is the text of the 500 reply when no encoded picture exists; the tests compare against it.
const char* const kNoImage = "No image from video source";

class JpegRequestHandler : public IWebRequestHandler {
  public:
    JpegRequestHandler(const std::string& path, std::shared_ptr<VideoSourceData> data)
        : IWebRequestHandler(path, false), mData(std::move(data)) {}

    void HandleHttpRequest(IWebRequest& /*request*/, IWebResponse& response) override {
        // Encoding runs only while no error is recorded. The second check then catches either an
        // error the source reported or one the encoding raised, so one error reply covers both.
        if (!mData->HasError()) mData->EncodeCameraImage();
        if (mData->HasError()) {
            mData->ReplyError(response);
            return;
        }
        // The Content-Length value goes between the two header pieces. A false return, as when no
        // picture has arrived yet, becomes a 500 reply with nothing else written.
        if (!mData->SendJpeg(response,
                             "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: ",
                             "\r\nCache-Control: no-store, must-revalidate\r\nPragma: "
                             "no-cache\r\nExpires: 0\r\n\r\n")) {
            response.SendError(500, "%s", kNoImage);
        }
    }

  private:
    std::shared_ptr<VideoSourceData> mData;
};

// Sends one part per frame interval; the server calls HandleTimer between
// frames without holding the handler lock in the meantime.
class MjpegRequestHandler : public IWebRequestHandler {
  public:
    MjpegRequestHandler(const std::string& path, std::shared_ptr<VideoSourceData> data,
                        uint32_t frameRate)
        : IWebRequestHandler(path, false),
          mData(std::move(data)),
          mFrameInterval(FrameIntervalMsec(frameRate)) {}

    void HandleHttpRequest(IWebRequest& /*request*/, IWebResponse& response) override {
        if (!mData->HasError()) mData->EncodeCameraImage();
        if (mData->HasError()) {
            mData->ReplyError(response);
            return;
        }
        // This is checked before any header goes out, so an empty encoding gets a plain 500 rather
        // than a stream that has no parts.
        if (mData->JpegSize() == 0) {
            response.SendError(500, "%s", kNoImage);
            return;
        }
        response.Printf(
            "HTTP/1.1 200 OK\r\nCache-Control: no-store, must-revalidate\r\nPragma: "
            "no-cache\r\nExpires: 0\r\nConnection: close\r\nContent-Type: "
            "multipart/x-mixed-replace; boundary=--myboundary\r\n\r\n");
        // The stream opens with a picture whatever the connection holds already.
        mData->SendFrame(response, true);
        // The first delay is the whole interval, for example 33 ms at 30 frames per second.
        response.SetTimer(mFrameInterval);
    }

    void HandleTimer(IWebResponse& response) override {
        // Timing starts before encoding, so encoding and sending both count against the interval.
        const auto start = std::chrono::steady_clock::now();
        if (!mData->HasError()) mData->EncodeCameraImage();
        // SendFrame without the force flag may skip a part for a client that is behind and still
        // return true, which keeps the stream open.
        if (mData->HasError() || !mData->SourceRunning() || !mData->SendFrame(response)) {
            response.CloseConnection();
            return;
        }
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        // The signed subtraction avoids unsigned wrap. With a 33 ms interval, 10 ms spent gives
        // 23; 40 ms spent gives -7, which is clamped to 1 so the timer is still rearmed.
        const long long next = static_cast<long long>(mFrameInterval) - spent;
        response.SetTimer(next > 0 ? static_cast<uint32_t>(next) : 1);
    }

  private:
    std::shared_ptr<VideoSourceData> mData;
    uint32_t mFrameInterval;
};

}  // namespace

// Integer division truncates, so 30 gives 33. A rate of 0 returns 0 instead of dividing by zero.
uint32_t FrameIntervalMsec(uint32_t frameRate) {
    return frameRate == 0 ? 0 : 1000 / frameRate;
}

XVideoSourceToWeb::XVideoSourceToWeb(uint16_t jpegQuality)
    : mData(std::make_shared<VideoSourceData>(jpegQuality)) {}

XVideoSourceToWeb::~XVideoSourceToWeb() = default;

// The pointer stays valid while this object, or any handler it created, still holds the shared
// data.
IVideoSourceListener* XVideoSourceToWeb::VideoSourceListener() {
    return mData.get();
}

std::shared_ptr<IWebRequestHandler> XVideoSourceToWeb::CreateJpegHandler(const std::string& uri) {
    return std::make_shared<JpegRequestHandler>(uri, mData);
}

std::shared_ptr<IWebRequestHandler> XVideoSourceToWeb::CreateMjpegHandler(const std::string& uri,
                                                                          uint32_t frameRate) {
    return std::make_shared<MjpegRequestHandler>(uri, mData, frameRate);
}

uint16_t XVideoSourceToWeb::JpegQuality() const {
    return mData->JpegQuality();
}

void XVideoSourceToWeb::SetJpegQuality(uint16_t quality) {
    mData->SetJpegQuality(quality);
}
