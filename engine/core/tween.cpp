/*
 * Builds tweens as shared state with callbacks and advances them once per tick. To, Progress and
 * DelayedCall fill a TweenData and pass it to Add, which lists it and returns a handle to the same
 * data, so a change made through the handle affects the running tween. Tick takes each tween
 * through its delay, start, progress and loops by way of Advance. Killing or completing only
 * changes the state; the entry leaves the list at the end of a tick.
 */
#include "engine/core/tween.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

using detail::TweenData;

// Like the other setters, does nothing on an empty handle but still returns it, so chained calls
// work.
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (data_) data_->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (data_) data_->delay = std::max(0.0f, seconds);
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool ignoreTimeScale) {
    if (data_) data_->ignoreTimeScale = ignoreTimeScale;
    return *this;
}
TweenHandle& TweenHandle::SetLink(GameObject* object) {
    if (data_ && object) {
        data_->link = object->AliveToken();
        data_->hasLink = true;
    }
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops) {
    // Zero is treated as one run; a negative count repeats without end.
    if (data_) data_->loops = loops == 0 ? 1 : loops;
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (data_) data_->onComplete = std::move(fn);
    return *this;
}

bool TweenHandle::IsActive() const {
    return data_ && data_->state != TweenState::Done && data_->state != TweenState::Killed;
}
bool TweenHandle::IsPlaying() const {
    return data_ && (data_->state == TweenState::Running || data_->state == TweenState::Waiting);
}
float TweenHandle::Elapsed() const {
    return data_ ? data_->elapsed : 0;
}

void TweenHandle::Kill(bool complete) {
    if (!IsActive()) return;
    if (complete) {
        Complete();
        return;
    }
    // The completion callback does not run on this path.
    data_->state = TweenState::Killed;
}

void TweenHandle::Pause() {
    if (!IsActive() || data_->state == TweenState::Paused) return;
    // Remembers whether the delay or the run was interrupted, so Play continues from that point.
    data_->stateBeforePause = data_->state;
    data_->state = TweenState::Paused;
}

void TweenHandle::Play() {
    if (data_ && data_->state == TweenState::Paused) data_->state = data_->stateBeforePause;
}

void TweenHandle::Complete() {
    if (!IsActive()) return;
    // Holds the data through the callbacks, which may reassign or destroy this handle. Any
    // remaining delay and loops are skipped.
    auto d = data_;
    if (!d->started && d->onStart) d->onStart();
    d->started = true;
    if (d->apply) d->apply(1.0f);
    // Set before the callback, which therefore sees the tween as inactive.
    d->state = TweenState::Done;
    if (d->onComplete) d->onComplete();
}

// A tween added from a callback during Tick waits in pending_, so it gets its first step on the
// next tick and is not in ActiveCount until then.
TweenHandle TweenManager::Add(std::shared_ptr<TweenData> d) {
    (ticking_ ? pending_ : tweens_).push_back(d);
    return TweenHandle(std::move(d));
}

TweenHandle TweenManager::To(std::function<float()> getter, std::function<void(float)> setter,
                             float end, float duration) {
    auto d = std::make_shared<TweenData>();
    d->duration = duration;
    // Shared by both callbacks: onStart fills it when the delay is over, not when To is called,
    // and apply reads it. From 2 to 10 at progress 0.25 the setter gets 2 + 8 * 0.25 = 4. Loops
    // reuse the same start value.
    auto start = std::make_shared<float>(0.0f);
    d->onStart = [start, getter = std::move(getter)] { *start = getter(); };
    d->apply = [start, end, setter = std::move(setter)](float p) {
        setter(*start + (end - *start) * p);
    };
    return Add(std::move(d));
}

TweenHandle TweenManager::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                             Vector3 end, float duration) {
    auto d = std::make_shared<TweenData>();
    d->duration = duration;
    auto start = std::make_shared<Vector3>();
    d->onStart = [start, getter = std::move(getter)] { *start = getter(); };
    d->apply = [start, end, setter = std::move(setter)](float p) {
        setter(*start + (end - *start) * p);
    };
    return Add(std::move(d));
}

TweenHandle TweenManager::Progress(std::function<void(float)> apply, float duration) {
    auto d = std::make_shared<TweenData>();
    d->duration = duration;
    d->apply = std::move(apply);
    return Add(std::move(d));
}

TweenHandle TweenManager::DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
    auto d = std::make_shared<TweenData>();
    d->delay = std::max(0.0f, delay);
    // With no duration, the call happens on the very tick that ends the delay.
    d->duration = 0;
    d->ease = Ease::Linear;
    d->ignoreTimeScale = ignoreTimeScale;
    d->onComplete = std::move(fn);
    return Add(std::move(d));
}

namespace {

// Frame steps are floats: 50 steps of 0.01 s add up to a hair under 0.5 s, and without this
// slack a 0.5 s tween would end one frame late.
constexpr float kTimeSlack = 1e-4f;

// Advances one tween by dt; returns false once it is finished or killed.
bool Advance(TweenData& d, float dt) {
    if (d.state == TweenState::Killed || d.state == TweenState::Done) return false;
    // Tested before the pause check, so a paused tween also ends with its linked object, without
    // its completion callback.
    if (d.hasLink && !(d.link && *d.link)) {
        d.state = TweenState::Killed;
        return false;
    }
    if (d.state == TweenState::Paused) return true;
    if (d.state == TweenState::Waiting) {
        d.delayElapsed += dt;
        if (d.delayElapsed + kTimeSlack < d.delay) return true;
        // Time beyond the delay counts towards the run: a 0.5 s delay with 0.2 s steps ends at 0.6
        // and passes on 0.1. The slack may end the delay slightly early, and the clamp keeps that
        // from giving a negative step.
        dt = std::max(0.0f, d.delayElapsed - d.delay);
        d.state = TweenState::Running;
    }
    if (!d.started) {
        d.started = true;
        if (d.onStart) d.onStart();
    }
    d.elapsed += dt;
    // The zero test comes first, so a tween without duration goes straight to 1 and never divides
    // by zero.
    float p =
        d.duration <= 0 || d.elapsed + kTimeSlack >= d.duration ? 1.0f : d.elapsed / d.duration;
    if (d.apply) d.apply(Evaluate(d.ease, p));
    if (p < 1.0f) return true;
    // With loops at 3, the count reaches 1 and 2 and restarts, then 3 ends it. A restart drops any
    // overshoot and does not repeat the delay, as the state stays Running.
    if (d.loops < 0 || ++d.loopsDone < d.loops) {
        d.elapsed = 0;
        return true;
    }
    d.state = TweenState::Done;
    if (d.onComplete) {
        // A standard exception from the callback is logged here, so the other tweens still get
        // their step this tick.
        try {
            d.onComplete();
        } catch (const std::exception& e) {
            Log::Error(std::string("tween completion failed: ") + e.what());
        }
    }
    return false;
}

}  // namespace

void TweenManager::Tick(float scaledDt, float unscaledDt) {
    ticking_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        auto d = tweens_[i];  // a callback may kill or add tweens
        Advance(*d, d->ignoreTimeScale ? unscaledDt : scaledDt);
    }
    ticking_ = false;
    // Goes by state rather than Advance's result, which also catches tweens killed by a callback
    // after their own turn.
    std::erase_if(tweens_, [](const auto& d) {
        return d->state == TweenState::Done || d->state == TweenState::Killed;
    });
    for (auto& d : pending_) tweens_.push_back(std::move(d));
    pending_.clear();
}

// Only marks the tweens, leaving both lists intact, so a callback may call it in the middle of a
// tick.
void TweenManager::KillAll() {
    for (auto& d : tweens_) d->state = TweenState::Killed;
    for (auto& d : pending_) d->state = TweenState::Killed;
}

}  // namespace engine
