/*
 * Holds the latest camera picture and its JPEG bytes for HTTP replies. The On callbacks record
 * pictures, running state and errors under mImageLock. EncodeCameraImage turns a new picture into
 * JPEG bytes in mJpegBuffer, taking mImageLock and then mBufferLock. The send methods read that
 * buffer under mBufferLock alone. A JPEG picture is copied as it is; any other format goes through
 * mEncoder.
 */
#include "VideoSourceData.h"

#include <cstring>

namespace {

constexpr uint32_t kInitialJpegCapacity = 1024 * 1024;

}  // namespace

VideoSourceData::VideoSourceData(uint16_t jpegQuality) : mEncoder(jpegQuality, true) {
    // If malloc fails, a capacity of 0 makes the first JPEG copy allocate.
    mJpegBuffer = static_cast<uint8_t*>(std::malloc(kInitialJpegCapacity));
    mJpegCapacity = mJpegBuffer != nullptr ? kInitialJpegCapacity : 0;
}

void VideoSourceData::OnStartImage() {
    kqbase::MutexLock image(mImageLock);
    mSourceRunning = true;
}

void VideoSourceData::OnStopImage() {
    kqbase::MutexLock image(mImageLock);
    mSourceRunning = false;
}

void VideoSourceData::OnNewImage(const XImage& picture) {
    kqbase::MutexLock image(mImageLock);
    XError result = XError::Success;
    // Copies into the existing image when CopyData succeeds. Otherwise it clones a new one, and a
    // null clone means OutOfMemory.
    if (mCameraImage && picture.CopyData(mCameraImage.get()) == XError::Success) {
        result = XError::Success;
    } else {
        mCameraImage = picture.Clone();
        result = mCameraImage ? XError::Success : XError::OutOfMemory;
    }
    mLastError = result;
    if (result == XError::Success) mNewImage = true;
    // A picture that arrives clears any earlier source error.
    mSourceError = false;
    mSourceErrorText.clear();
}

void VideoSourceData::OnError(const std::string& errorMessage, bool /*fatal*/) {
    kqbase::MutexLock image(mImageLock);
    mSourceErrorText = errorMessage;
    mSourceError = true;
}

void VideoSourceData::EncodeCameraImage() {
    kqbase::MutexLock image(mImageLock);
    // Nothing to do until OnNewImage has stored a picture that is not yet encoded.
    if (!mNewImage || !mCameraImage) return;
    kqbase::MutexLock buffer(mBufferLock);
    if (mCameraImage->Format() == XPixelFormat::JPEG) {
        // For a JPEG picture, the byte count copied is the value Width() returns.
        const uint32_t size = static_cast<uint32_t>(mCameraImage->Width());
        if (mJpegCapacity < size) {
            // Adds 10% headroom: a 100000-byte frame gets a 110000-byte buffer, so slightly larger
            // frames fit without another malloc.
            const uint32_t capacity = size + size / 10;
            auto* larger = static_cast<uint8_t*>(std::malloc(capacity));
            if (larger == nullptr) {
                mLastError = XError::OutOfMemory;
                // The picture is dropped; the old buffer and mJpegSize are kept.
                mNewImage = false;
                return;
            }
            std::free(mJpegBuffer);
            mJpegBuffer = larger;
            mJpegCapacity = capacity;
        }
        std::memcpy(mJpegBuffer, mCameraImage->Data(), size);
        mJpegSize = size;
        mLastError = XError::Success;
    } else {
        uint8_t* const before = mJpegBuffer;
        uint32_t size = mJpegCapacity;
        mLastError = mEncoder.EncodeToMemory(mCameraImage.get(), &mJpegBuffer, &size);
        // The encoder may replace mJpegBuffer. When it does, the size it reports is taken as the
        // new capacity.
        if (mJpegBuffer != before) mJpegCapacity = size;
        if (mLastError == XError::Success) mJpegSize = size;
    }
    // Cleared even when encoding failed, so a failed picture is not tried again.
    mNewImage = false;
}

bool VideoSourceData::HasError() {
    kqbase::MutexLock image(mImageLock);
    return mLastError != XError::Success || mSourceError;
}

void VideoSourceData::ReplyError(IWebResponse& response) {
    std::string text;
    {
        kqbase::MutexLock image(mImageLock);
        // An encoding or allocation error takes precedence over the source's error text.
        text = mLastError != XError::Success ? mLastError.ToString() : mSourceErrorText;
    }
    // Sent through "%s" so the text is not read as a format string.
    response.SendError(500, "%s", text.c_str());
}

bool VideoSourceData::SourceRunning() {
    kqbase::MutexLock image(mImageLock);
    return mSourceRunning;
}

uint32_t VideoSourceData::JpegSize() {
    kqbase::MutexLock buffer(mBufferLock);
    return mJpegSize;
}

bool VideoSourceData::SendJpeg(IWebResponse& response, const char* headBeforeLength,
                               const char* headAfterLength) {
    kqbase::MutexLock buffer(mBufferLock);
    // Stays 0 until the first picture is encoded.
    if (mJpegSize == 0) return false;
    response.Printf("%s%u%s", headBeforeLength, static_cast<unsigned>(mJpegSize), headAfterLength);
    response.Send(mJpegBuffer, mJpegSize);
    return true;
}

bool VideoSourceData::SendFrame(IWebResponse& response, bool always) {
    kqbase::MutexLock buffer(mBufferLock);
    if (mJpegSize == 0) return false;
    // Unless always is set, a frame is skipped while more than twice its size is still waiting to
    // be sent. For example, with a 50000-byte frame and 120000 bytes pending, nothing is queued.
    // The method returns true either way.
    if (always || response.ToSendDataLength() < 2 * static_cast<size_t>(mJpegSize)) {
        response.Printf("--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: %u\r\n\r\n",
                        mJpegSize);
        response.Send(mJpegBuffer, mJpegSize);
    }
    return true;
}

uint16_t VideoSourceData::JpegQuality() {
    kqbase::MutexLock buffer(mBufferLock);
    return mEncoder.Quality();
}

void VideoSourceData::SetJpegQuality(uint16_t quality) {
    kqbase::MutexLock buffer(mBufferLock);
    mEncoder.SetQuality(quality);
}
