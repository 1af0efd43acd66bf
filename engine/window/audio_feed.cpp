/*
 * Passes stereo sound between two threads through a ring of frames. MixFrame turns elapsed time
 * into whole frames, mixes them into a scratch buffer and appends them; Drain takes them from the
 * head. Both change head_ and size_ only under the mutex. Mixing happens before the lock is taken,
 * so the device thread waits only for copying.
 */
#include "engine/window/audio_feed.h"

#include <algorithm>
#include <cmath>

#include "engine/core/audio.h"

namespace engine::window {

AudioFeed::AudioFeed(int sampleRate, float maxLatencySeconds)
    : sampleRate_(std::max(1, sampleRate)),
      maxFrames_(
          std::max<std::size_t>(64, static_cast<std::size_t>(sampleRate_ * maxLatencySeconds))),
      ring_(maxFrames_ * 2, 0.0f) {}

void AudioFeed::MixFrame(const AudioSystem& audio, float dt) {
    owed_ += std::max(0.0f, dt) * sampleRate_;
    std::size_t frames = static_cast<std::size_t>(owed_);
    // The fraction is carried so that rounding doesn't add up: at 48000 Hz, 0.01667 s owes 800.16
    // frames, so 800 are mixed and 0.16 stays. Frames cut by the limit below are already
    // subtracted, so a long stall isn't made up later.
    owed_ -= static_cast<double>(frames);
    frames = std::min(frames, maxFrames_);
    if (frames == 0) return;
    scratch_.resize(frames * 2);
    audio.MixInto(scratch_.data(), static_cast<int>(frames), sampleRate_);
    std::lock_guard lock(mutex_);
    // After an underrun, put a little silence ahead so the next frame's timing jitter does not
    // starve the device again. Mixing ahead instead would play that stretch twice.
    std::size_t lead = size_ == 0 ? maxFrames_ / 4 : 0;
    lead = std::min(lead, maxFrames_ - size_);
    for (std::size_t i = 0; i < lead; ++i) {
        const std::size_t at = (head_ + size_ + i) % maxFrames_;
        ring_[at * 2] = ring_[at * 2 + 1] = 0.0f;
    }
    size_ += lead;
    frames = std::min(frames, maxFrames_ - size_);  // the game ran ahead of the device: drop
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = (head_ + size_ + i) % maxFrames_;
        ring_[at * 2] = std::clamp(scratch_[i * 2], -1.0f, 1.0f);
        ring_[at * 2 + 1] = std::clamp(scratch_[i * 2 + 1], -1.0f, 1.0f);
    }
    size_ += frames;
}

void AudioFeed::Drain(float* stereo, int frames) {
    std::lock_guard lock(mutex_);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0, frames)), size_);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = (head_ + i) % maxFrames_;
        stereo[i * 2] = ring_[at * 2];
        stereo[i * 2 + 1] = ring_[at * 2 + 1];
    }
    std::fill(stereo + n * 2, stereo + static_cast<std::size_t>(std::max(0, frames)) * 2, 0.0f);
    head_ = (head_ + n) % maxFrames_;
    size_ -= n;
}

std::size_t AudioFeed::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    return size_;
}

}  // namespace engine::window
