#pragma once
// Waiting written as C++20 coroutines that resume on the main thread.
//
//   Routine Blink() {
//       co_await WaitForSeconds(0.5f);        // game time
//       co_await WaitForSecondsRealtime(1);   // real time, not slowed by timeScale
//       co_await NextFrame();
//       co_await WaitForEndOfFrame();
//       co_await WaitUntil([&] { return done; });
//       co_await OtherRoutine();              // runs it as a child and waits for it
//       co_await someTask;                    // waits for a Task<T> (see task.h)
//   }
//   StartCoroutine(Blink());                  // on a component: ends with the component

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class World;

// What a suspended coroutine waits for; the scheduler tests it each frame.
struct WaitCondition {
    enum class Kind { None, GameTime, RealTime, Frame, EndOfFrame, Predicate };
    Kind kind = Kind::None;
    double until = 0;   // GameTime / RealTime
    int64_t frame = 0;  // Frame: resume in a frame numbered at least this
    std::function<bool()> predicate;
};

struct PromiseBase {
    WaitCondition wait;
    bool failed = false;
    void unhandled_exception();
};

class Routine {
public:
    struct promise_type : PromiseBase {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, nullptr); }
    bool Valid() const { return static_cast<bool>(handle_); }

    // co_await on a Routine: start it as a child and wait until it has finished.
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
    std::shared_ptr<bool> childDone_;
};

// Identifies a running routine so it can be stopped; tests false when it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t Id() const { return id_; }
    bool IsRunning() const;
    explicit operator bool() const { return id_ != 0; }

private:
    uint64_t id_ = 0;
};

template <class F>
struct SuspendWith {
    F setup;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        setup(static_cast<PromiseBase&>(h.promise()).wait);
    }
    void await_resume() const noexcept {}
};

double CurrentGameTime();
double CurrentRealTime();
int64_t CurrentFrame();

inline auto WaitForSeconds(float seconds) {
    return SuspendWith{[seconds](WaitCondition& w) {
        w.kind = WaitCondition::Kind::GameTime;
        w.until = CurrentGameTime() + seconds;
    }};
}
inline auto WaitForSecondsRealtime(float seconds) {
    return SuspendWith{[seconds](WaitCondition& w) {
        w.kind = WaitCondition::Kind::RealTime;
        w.until = CurrentRealTime() + seconds;
    }};
}
// Resumes in a later frame, after that frame's Update.
inline auto NextFrame() {
    return SuspendWith{[](WaitCondition& w) {
        w.kind = WaitCondition::Kind::Frame;
        w.frame = CurrentFrame() + 1;
    }};
}
inline auto WaitFrames(int frames) {
    return SuspendWith{[frames](WaitCondition& w) {
        w.kind = WaitCondition::Kind::Frame;
        w.frame = CurrentFrame() + (frames < 1 ? 1 : frames);
    }};
}
// Resumes after this frame has been rendered and the end-of-frame-rendering handlers ran.
inline auto WaitForEndOfFrame() {
    return SuspendWith{[](WaitCondition& w) { w.kind = WaitCondition::Kind::EndOfFrame; }};
}
inline auto WaitUntil(std::function<bool()> predicate) {
    return SuspendWith{[p = std::move(predicate)](WaitCondition& w) mutable {
        w.kind = WaitCondition::Kind::Predicate;
        w.predicate = std::move(p);
    }};
}
inline auto WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

// Starts a coroutine on the current world with no owner; used by child routines and tasks.
uint64_t StartDetachedCoroutine(std::coroutine_handle<> h, PromiseBase& promise,
                                std::shared_ptr<bool> doneFlag = nullptr,
                                bool inheritOwner = false);

template <class P>
bool Routine::await_suspend(std::coroutine_handle<P> parent) {
    childDone_ = std::make_shared<bool>(false);
    auto h = Release();
    if (!h) return false;
    StartDetachedCoroutine(h, h.promise(), childDone_, true);
    if (*childDone_) return false;
    auto done = childDone_;
    auto& w = static_cast<PromiseBase&>(parent.promise()).wait;
    w.kind = WaitCondition::Kind::Predicate;
    w.predicate = [done] { return *done; };
    return true;
}

}  // namespace engine
