#pragma once
// Tweens and delayed calls: small state machines ticked once per frame by the world.
//
//   auto t = world.Tweens().To([&] { return alpha; }, [&](float a) { alpha = a; }, 1, 0.5f);
//   t.SetEase(Ease::OutCubic).SetLink(gameObject()).OnComplete([] { ... });
//   world.Tweens().DelayedCall(2, [] { ... });   // real time by default

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;

enum class TweenState { Waiting, Running, Paused, Done, Killed };

namespace detail {
struct TweenData {
    float duration = 0;
    float delay = 0;
    float elapsed = 0;  // time spent running, after the delay
    float delayElapsed = 0;
    Ease ease = Ease::OutQuad;
    bool ignoreTimeScale = false;
    bool started = false;
    bool hasLink = false;
    int loops = 1;  // -1 repeats for ever
    int loopsDone = 0;
    TweenState state = TweenState::Waiting;
    TweenState stateBeforePause = TweenState::Waiting;
    std::shared_ptr<bool> link;        // the linked object's life token
    std::function<void()> onStart;     // captures the start value
    std::function<void(float)> apply;  // applies eased progress 0..1
    std::function<void()> onComplete;
};
}  // namespace detail

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::TweenData> d) : data_(std::move(d)) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // True: the tween runs on real time, unaffected by timeScale.
    TweenHandle& SetUpdate(bool ignoreTimeScale);
    // The tween is killed when this object is destroyed.
    TweenHandle& SetLink(GameObject* object);
    TweenHandle& SetLoops(int loops);
    TweenHandle& OnComplete(std::function<void()> fn);

    // Running, waiting for its delay, or paused: not yet done or killed.
    bool IsActive() const;
    bool IsPlaying() const;
    float Elapsed() const;
    void Kill(bool complete = false);
    void Pause();
    void Play();
    // Jumps to the end, applies the final value and runs the completion callback.
    void Complete();
    explicit operator bool() const { return IsActive(); }

private:
    std::shared_ptr<detail::TweenData> data_;
};

class TweenManager {
public:
    TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end,
                   float duration);
    TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                   Vector3 end, float duration);
    // A tween that only drives progress 0..1 through the easing curve.
    TweenHandle Progress(std::function<void(float)> apply, float duration);
    // Calls fn after `delay` seconds; real time unless ignoreTimeScale is false.
    TweenHandle DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale = true);

    void Tick(float scaledDt, float unscaledDt);
    int ActiveCount() const { return static_cast<int>(tweens_.size()); }
    void KillAll();

private:
    TweenHandle Add(std::shared_ptr<detail::TweenData> d);
    std::vector<std::shared_ptr<detail::TweenData>> tweens_;
    std::vector<std::shared_ptr<detail::TweenData>> pending_;
    bool ticking_ = false;
};

}  // namespace engine
