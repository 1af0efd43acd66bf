#pragma once
// The video player component: prepares a clip from a local file, plays it on the real-time
// clock, loops, and writes each shown frame into its target texture (scaled to the target's
// size) or, without one, into its own RGBA picture.
//
//   player->url = dataFolder / "V_AppIngame_Rainy_1.mp4";
//   player->isLooping = true;
//   sub = player->prepareCompleted.Subscribe([](VideoPlayer& p) { p.SetFrame(1); p.Play(); });
//   player->Prepare();
//
// Preparation happens in the player's next update, which then fires prepareCompleted (or
// errorReceived). The clock runs from Play; the first picture of a playback is the frame at
// its start position even when the first update already moved the clock past it. Reaching
// the end fires loopPointReached once per pass; with isLooping the clip goes on from its
// first frame, without it playback stops on the last frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reactive_property.h"
#include "engine/media/video_decoder.h"

namespace engine {

class RenderTexture;

enum class VideoSource { VideoClip, Url };

class VideoPlayer : public Component {
public:
    VideoSource source = VideoSource::Url;
    // A local file path ("file://" in front is accepted).
    std::string url;
    bool isLooping = false;
    // Where frames go; the clip is scaled to its size. May be null.
    RenderTexture* targetTexture = nullptr;

    Event<VideoPlayer&> prepareCompleted;
    Event<VideoPlayer&> loopPointReached;
    Event<VideoPlayer&, const std::string&> errorReceived;

    VideoPlayer();
    ~VideoPlayer() override;

    // Opens `url` in the next update. A new Prepare replaces the clip and stops playback.
    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Prepares first when needed, then plays.
    void Play();
    void Pause();
    // Back to the start; stays prepared.
    void Stop();
    bool isPlaying() const { return playing_; }

    // The frame shown, -1 before the first one.
    int64_t frame() const { return frame_; }
    // Shows frame n at once (clamped to the clip); before preparation, once prepared.
    void SetFrame(int64_t n);
    uint64_t frameCount() const;
    double frameRate() const;
    double time() const { return time_; }
    double length() const;
    int width() const;
    int height() const;

    // The shown frame's RGBA pixels, top row first (also kept when drawing into a target).
    const VideoFrame& CurrentFrame() const { return current_; }

    // Update() calls this with the frame's unscaled time; tests call it directly.
    void Advance(double seconds);
    void Update() override;

private:
    bool OpenPending();
    void ShowFrame(int64_t n);
    void CopyToTarget();

    VideoDecoder decoder_;
    VideoFrame current_;
    bool preparePending_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    bool playWhenPrepared_ = false;
    int64_t pendingFrame_ = -1;
    int64_t frame_ = -1;
    double time_ = 0;
};

}  // namespace engine
