#pragma once
// The world's running routines: started, resumed once a frame when their wait is over (or at
// the end of the frame), stopped with their owner, and their coroutine frames freed only when
// no routine is running, since a finished routine's caller may still be inside its frame.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Component;
class World;
struct Clock;

class RoutineScheduler {
public:
    // `clock` is the world's: game and real time and the frame count that waits compare to.
    RoutineScheduler(World& world, const Clock& clock) : world_(world), clock_(clock) {}
    ~RoutineScheduler() { DestroyAll(); }
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait. With inheritOwner, a routine started from inside
    // another belongs to the same component.
    uint64_t Start(std::coroutine_handle<> h, PromiseBase& promise, Component* owner,
                   std::shared_ptr<bool> doneFlag, bool inheritOwner);
    void Stop(uint64_t id);
    void StopOwnedBy(const Component* owner);
    bool IsRunning(uint64_t id) const;
    int Count() const;

    // Resumes every routine whose wait is over: the per-frame waits, or with endOfFrame only
    // those waiting for the end of the frame. Routines of a destroyed or inactive owner end.
    void Resume(bool endOfFrame);
    // Frees the frames of finished routines, unless a routine is running right now.
    void FreeFinished();
    // Frees every frame, running or not (the world is going away).
    void DestroyAll();

private:
    struct Entry {
        uint64_t id;
        std::coroutine_handle<> handle;
        PromiseBase* promise;
        Ref<Component> owner;
        bool hasOwner;
        std::shared_ptr<bool> doneFlag;
        bool done = false;
    };

    static void Finish(Entry& e);
    bool WaitIsOver(const WaitCondition& w, bool endOfFrame) const;

    World& world_;
    const Clock& clock_;
    std::vector<Entry> routines_;
    uint64_t nextId_ = 1;
    Component* currentOwner_ = nullptr;
    int resumeDepth_ = 0;  // coroutine frames may only be freed when none is running
};

}  // namespace engine
