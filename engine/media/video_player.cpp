/*
 * Plays a clip by turning elapsed time into a frame number and asking the decoder for that frame.
 * Prepare and Play merely record requests; Advance, called on each update, opens the clip, moves
 * the clock, handles the end or loop, and raises the events. ShowFrame picks sequential decoding
 * or a seek, then copies the picture into the target texture. The clock time_ and the shown index
 * frame_ are separate, and a frame_ of -1 marks the start of a new playback.
 */
#include "engine/media/video_player.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"

namespace engine {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

// Leaves playWhenPrepared_ and pendingFrame_ alone, so a Play or SetFrame issued earlier still
// applies once the clip is open.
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

// The decoder is not rewound here. Resetting frame_ makes the next playing Advance treat its
// picture as the first, and ShowFrame seeks if the decoder stands elsewhere.
void VideoPlayer::Stop() {
    Pause();
    frame_ = -1;
    time_ = 0;
}

uint64_t VideoPlayer::frameCount() const {
    return prepared_ ? decoder_.FrameCount() : 0;
}
double VideoPlayer::frameRate() const {
    return prepared_ ? decoder_.FrameRate() : 0;
}
double VideoPlayer::length() const {
    return prepared_ ? decoder_.Duration() : 0;
}
int VideoPlayer::width() const {
    return prepared_ ? decoder_.Width() : 0;
}
int VideoPlayer::height() const {
    return prepared_ ? decoder_.Height() : 0;
}

// Moves the clock along with the picture, so playback goes on from there: frame 45 at 30 fps sets
// time_ to 1.5 s. Whether the player is playing does not change.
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
    // Cleared before the attempt, so a failure is not retried on every update and an errorReceived
    // handler can request a new Prepare.
    preparePending_ = false;
    std::string path = url;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    // Without a target both sizes are 0, which makes the decoder use the clip's own size.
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
        // Set before the event, so a handler sees the player playing and its call to Pause takes
        // effect.
        if (playWhenPrepared_) playing_ = true;
        playWhenPrepared_ = false;
        prepareCompleted.Invoke(*this);
        // prepared_ is checked again because the handler may have called Prepare, which closes off
        // frame access until the next opening.
        if (prepared_ && pendingFrame_ >= 0) SetFrame(pendingFrame_);
        pendingFrame_ = -1;
        return;
    }
    if (!prepared_ || !playing_) return;
    double fps = decoder_.FrameRate();
    auto count = static_cast<int64_t>(decoder_.FrameCount());
    if (count <= 0 || fps <= 0) return;
    // Tolerance in frames for floating-point error: a position of 2.9999999 counts as frame 3, not
    // 2.
    constexpr double EPS = 1e-6;
    // The first picture of a playback is the frame at its start position, so the opening
    // frame is never skipped; the clock runs from the Play call all the same.
    bool first = frame_ < 0;
    // Taken before the clock moves, to remember where this playback begins.
    auto start = static_cast<int64_t>(std::floor(time_ * fps + EPS));
    time_ += seconds > 0 ? seconds : 0;
    // Positions are counted in frames so that the end test and the wrap use the same rounding
    // (a wrap that left the clock a hair before the end would report the loop point twice).
    double position = time_ * fps;
    bool atEnd = position + EPS >= static_cast<double>(count);
    if (atEnd) {
        if (isLooping) {
            // Removes all whole passes at once: with 300 frames, 301.5 becomes 1.5 and 610 becomes
            // 10. A position of 299.9999995 already counts as the end and would give a tiny
            // negative result, hence the clamp to 0.
            position -= static_cast<double>(count) * std::floor((position + EPS) / count);
            if (position < 0) position = 0;
            time_ = position / fps;
        } else {
            // The clock rests at the full length while the picture is the last frame, count - 1.
            time_ = static_cast<double>(count) / fps;
            position = static_cast<double>(count - 1);
            playing_ = false;
        }
    }
    auto target = static_cast<int64_t>(std::floor(position + EPS));
    if (target >= count) target = count - 1;
    if (first && !atEnd) target = start < count ? start : count - 1;
    // At 30 fps with 60 updates a second, about every other update keeps the same target and
    // decodes nothing.
    if (target != frame_) ShowFrame(target);
    // Raised last, so handlers find the clock, the playing state and the picture already updated.
    if (atEnd) loopPointReached.Invoke(*this);
}

void VideoPlayer::ShowFrame(int64_t n) {
    // The target may have been swapped or resized since the last picture, so the decoder's output
    // size is matched before decoding.
    if (targetTexture && (targetTexture->width() != decoder_.OutputWidth() ||
                          targetTexture->height() != decoder_.OutputHeight()))
        decoder_.SetOutputSize(targetTexture->width(), targetTexture->height());
    bool ok = false;
    // The next frame in order needs no seek; any other position goes through SeekToFrame.
    if (n == decoder_.NextFrameIndex()) {
        ok = decoder_.DecodeNext(current_);
    } else {
        ok = decoder_.SeekToFrame(static_cast<int>(n), current_);
    }
    if (!ok) return;  // logged by the decoder; the last picture stays
    // Uses the index the decoder reports, since a seek can end on the first frame past n.
    frame_ = current_.Index;
    CopyToTarget();
}

void VideoPlayer::CopyToTarget() {
    // The sizes can still differ when the decoder refused the target's size; copying then would
    // overrun one of the buffers.
    if (!targetTexture || current_.Width != targetTexture->width() ||
        current_.Height != targetTexture->height())
        return;
    Surface surface = targetTexture->TopDownSurface();
    const auto* source = reinterpret_cast<const Color32*>(current_.Rgba.data());
    // Source rows are packed, so row y starts at y * Width pixels, while the surface supplies the
    // start of each of its own rows.
    for (int y = 0; y < surface.height; ++y)
        std::copy_n(source + static_cast<size_t>(y) * current_.Width, surface.width,
                    surface.Row(y));
}

void VideoPlayer::Update() {
    Advance(Time::unscaledDeltaTime());
}

}  // namespace engine
