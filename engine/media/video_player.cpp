#include "engine/media/video_player.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"

namespace engine {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Prepare() {
    preparePending_ = true;
    prepared_ = false;
    playing_ = false;
    frame_ = -1;
    time_ = 0;
}

void VideoPlayer::Play() {
    if (prepared_) {
        playing_ = true;
        return;
    }
    playWhenPrepared_ = true;
    if (!preparePending_) Prepare();
}

void VideoPlayer::Pause() {
    playing_ = false;
    playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
    Pause();
    frame_ = -1;
    time_ = 0;
}

uint64_t VideoPlayer::frameCount() const { return prepared_ ? decoder_.FrameCount() : 0; }
double VideoPlayer::frameRate() const { return prepared_ ? decoder_.FrameRate() : 0; }
double VideoPlayer::length() const { return prepared_ ? decoder_.Duration() : 0; }
int VideoPlayer::width() const { return prepared_ ? decoder_.Width() : 0; }
int VideoPlayer::height() const { return prepared_ ? decoder_.Height() : 0; }

void VideoPlayer::SetFrame(int64_t n) {
    if (!prepared_) {
        pendingFrame_ = n;
        return;
    }
    int64_t last = static_cast<int64_t>(decoder_.FrameCount()) - 1;
    n = n < 0 ? 0 : (n > last ? last : n);
    time_ = static_cast<double>(n) / decoder_.FrameRate();
    ShowFrame(n);
}

bool VideoPlayer::OpenPending() {
    preparePending_ = false;
    std::string path = url;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    int w = targetTexture ? targetTexture->width() : 0;
    int h = targetTexture ? targetTexture->height() : 0;
    if (path.empty() || source != VideoSource::Url || !decoder_.Open(path, w, h)) {
        std::string message = "Video player could not prepare \"" + url + "\"";
        Log::Warning(message);
        playWhenPrepared_ = false;
        errorReceived.Invoke(*this, message);
        return false;
    }
    prepared_ = true;
    current_ = VideoFrame{};
    return true;
}

void VideoPlayer::Advance(double seconds) {
    if (preparePending_) {
        // The frame that finishes preparing shows nothing yet and does not move the clock.
        if (!OpenPending()) return;
        if (playWhenPrepared_) playing_ = true;
        playWhenPrepared_ = false;
        prepareCompleted.Invoke(*this);
        if (prepared_ && pendingFrame_ >= 0) SetFrame(pendingFrame_);
        pendingFrame_ = -1;
        return;
    }
    if (!prepared_ || !playing_) return;
    double fps = decoder_.FrameRate();
    int64_t count = decoder_.FrameCount();
    time_ += seconds > 0 ? seconds : 0;
    auto target = static_cast<int64_t>(std::floor(time_ * fps + 1e-6));
    if (target >= count) {
        if (isLooping) {
            time_ = std::fmod(time_, decoder_.Duration());
            target = static_cast<int64_t>(std::floor(time_ * fps + 1e-6)) % count;
        } else {
            time_ = decoder_.Duration();
            target = count - 1;
            playing_ = false;
        }
        if (target != frame_) ShowFrame(target);
        loopPointReached.Invoke(*this);
        return;
    }
    if (target != frame_) ShowFrame(target);
}

void VideoPlayer::ShowFrame(int64_t n) {
    if (targetTexture && (targetTexture->width() != decoder_.OutputWidth() ||
                          targetTexture->height() != decoder_.OutputHeight()))
        decoder_.SetOutputSize(targetTexture->width(), targetTexture->height());
    bool ok = false;
    if (n == decoder_.NextFrameIndex()) {
        ok = decoder_.DecodeNext(current_);
    } else {
        ok = decoder_.SeekToFrame(static_cast<int>(n), current_);
    }
    if (!ok) return;  // logged by the decoder; the last picture stays
    frame_ = current_.Index;
    CopyToTarget();
}

void VideoPlayer::CopyToTarget() {
    if (!targetTexture || current_.Width != targetTexture->width() ||
        current_.Height != targetTexture->height())
        return;
    Surface surface = targetTexture->TopDownSurface();
    const auto* source = reinterpret_cast<const Color32*>(current_.Rgba.data());
    for (int y = 0; y < surface.height; ++y)
        std::copy_n(source + static_cast<size_t>(y) * current_.Width, surface.width, surface.Row(y));
}

void VideoPlayer::Update() { Advance(Time::unscaledDeltaTime()); }

}  // namespace engine
