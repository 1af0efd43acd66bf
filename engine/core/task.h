#pragma once
// Task<T>: an awaitable result. Either produced by a coroutine (`Task<int> F() { co_return 1; }`,
// started at once on the current world and resumed on its main thread) or completed by hand
// through a TaskSource<T> (web requests, downloads). Await it from a Routine or another Task.

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

namespace detail {
template <class T>
struct TaskState {
    bool done = false;
    std::optional<T> value;
    std::vector<std::function<void()>> continuations;
    void Complete() {
        done = true;
        auto calls = std::move(continuations);
        for (auto& c : calls) c();
    }
};
template <>
struct TaskState<void> {
    bool done = false;
    std::vector<std::function<void()>> continuations;
    void Complete() {
        done = true;
        auto calls = std::move(continuations);
        for (auto& c : calls) c();
    }
};

// Starts the coroutine body on the current world right away, like a routine without an owner.
struct EagerStart {
    PromiseBase* promise;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) noexcept {
        StartDetachedCoroutine(h, *promise);
        return true;  // the scheduler already ran it up to its first wait
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

template <class T = void>
class Task;

template <class T>
class TaskBase {
public:
    using State = detail::TaskState<T>;
    TaskBase() = default;
    explicit TaskBase(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool Valid() const { return static_cast<bool>(state_); }
    bool IsDone() const { return state_ && state_->done; }
    // Called once the task completes (at once if it already has).
    void Then(std::function<void()> fn) const {
        if (!state_) return;
        if (state_->done)
            fn();
        else
            state_->continuations.push_back(std::move(fn));
    }

    bool await_ready() const noexcept { return !state_ || state_->done; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto s = state_;
        auto& w = static_cast<PromiseBase&>(h.promise()).wait;
        w.kind = WaitCondition::Kind::Predicate;
        w.predicate = [s] { return s->done; };
    }

protected:
    std::shared_ptr<State> state_;
};

template <class T>
class Task : public TaskBase<T> {
public:
    using TaskBase<T>::TaskBase;
    struct promise_type : PromiseBase {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        Task get_return_object() { return Task(state); }
        detail::EagerStart initial_suspend() noexcept { return {this}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(T v) {
            state->value = std::move(v);
            state->Complete();
        }
    };
    // The result; a default value when the task failed or has not finished.
    T Result() const { return this->state_ && this->state_->value ? *this->state_->value : T{}; }
    T await_resume() const { return Result(); }
};

template <>
class Task<void> : public TaskBase<void> {
public:
    using TaskBase<void>::TaskBase;
    struct promise_type : PromiseBase {
        std::shared_ptr<detail::TaskState<void>> state =
            std::make_shared<detail::TaskState<void>>();
        Task get_return_object() { return Task(state); }
        detail::EagerStart initial_suspend() noexcept { return {this}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { state->Complete(); }
    };
    void await_resume() const noexcept {}
};

// The producer side of a task completed by hand.
template <class T = void>
class TaskSource {
public:
    TaskSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(state_); }
    bool IsDone() const { return state_->done; }
    template <class U = T>
    std::enable_if_t<!std::is_void_v<U>> SetResult(U v) {
        if (state_->done) return;
        state_->value = std::move(v);
        state_->Complete();
    }
    template <class U = T>
    std::enable_if_t<std::is_void_v<U>> SetResult() {
        if (!state_->done) state_->Complete();
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace engine
