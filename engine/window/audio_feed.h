#pragma once
// Sound from the world to the device. The main thread mixes each frame's stretch of sound
// (AudioSystem::MixInto) into this queue; the device's callback thread drains it. The callback
// never touches the world, so the game needs no locks; a short lock guards the queue only.

#include <cstddef>
#include <mutex>
#include <vector>

namespace engine {
class AudioSystem;
}

namespace engine::window {

class AudioFeed {
public:
    // `sampleRate` of the device; at most `maxLatencySeconds` of sound waits in the queue.
    explicit AudioFeed(int sampleRate = 48000, float maxLatencySeconds = 0.1f);

    // Main thread, after a frame of `dt` real seconds: mixes that much sound from the current
    // positions of the playing sources. Sound that would overfill the queue is dropped (the
    // game ran ahead of the device); an empty queue first gets a little silence as a cushion.
    void MixFrame(const AudioSystem& audio, float dt);
    // Device thread: fills `frames` stereo frames, silence where the queue ran dry.
    void Drain(float* stereo, int frames);

    int sampleRate() const { return sampleRate_; }
    std::size_t QueuedFrames() const;

private:
    int sampleRate_;
    std::size_t maxFrames_;
    double owed_ = 0;  // fractional frames carried to the next frame
    mutable std::mutex mutex_;
    std::vector<float> ring_;  // stereo frames, capacity maxFrames_
    std::size_t head_ = 0, size_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine::window
