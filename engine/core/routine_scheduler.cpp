/*
 * Steps one world's coroutines from start to end. Start lists a routine and runs it at once to its
 * first suspension; Resume then tests its wait on later passes and continues it. Ending takes two
 * stages: Finish marks the entry and raises the flag a waiting parent polls, and FreeFinished
 * later destroys the frame and drops the entry. currentOwner_ and resumeDepth_ are kept around
 * each resumption, so nested starts find their owner and FreeFinished holds off while a routine
 * runs.
 */
#include "engine/core/routine_scheduler.h"

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

uint64_t RoutineScheduler::Start(std::coroutine_handle<> h, PromiseBase& promise, Component* owner,
                                 std::shared_ptr<bool> doneFlag, bool inheritOwner) {
    if (!owner && inheritOwner) owner = currentOwner_;
    uint64_t id = nextId_++;
    // Listed before it runs, so the body can already be found by Stop and can start further
    // routines.
    routines_.push_back({id, h, &promise, Ref<Component>(owner), owner != nullptr, doneFlag});
    Component* saved = currentOwner_;
    currentOwner_ = owner;
    World::Scope scope(world_);
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    currentOwner_ = saved;
    // Looked up again by id, because nested starts may have grown the vector and moved its
    // entries.
    if (h.done()) {
        // The frame is freed on the next pass; the caller may still be inside it.
        for (auto& e : routines_)
            if (e.id == id) Finish(e);
    }
    return id;
}

// Also reached when a routine is stopped, so a parent awaiting a stopped child goes on instead of
// waiting for ever.
void RoutineScheduler::Finish(Entry& e) {
    e.done = true;
    if (e.doneFlag) *e.doneFlag = true;
}

void RoutineScheduler::Stop(uint64_t id) {
    for (auto& e : routines_)
        if (e.id == id && !e.done) Finish(e);
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
    if (!owner) return;
    for (auto& e : routines_)
        if (!e.done && e.hasOwner && e.owner.get() == owner) Finish(e);
}

// An id whose entry has been dropped counts as not running, and so does 0, since ids start at 1.
bool RoutineScheduler::IsRunning(uint64_t id) const {
    for (auto& e : routines_)
        if (e.id == id) return !e.done;
    return false;
}

int RoutineScheduler::Count() const {
    int n = 0;
    for (auto& e : routines_) n += e.done ? 0 : 1;
    return n;
}

bool RoutineScheduler::WaitIsOver(const WaitCondition& w, bool endOfFrame) const {
    using K = WaitCondition::Kind;
    // The two passes take separate kinds: the end-of-frame pass accepts EndOfFrame alone, and the
    // per-frame pass refuses it.
    if (endOfFrame) return w.kind == K::EndOfFrame;
    switch (w.kind) {
        case K::None:
            return true;
        // The slack absorbs float frame steps (ten 0.01 s steps fall short of 0.1 s).
        case K::GameTime:
            return clock_.time >= w.until - 1e-5;
        case K::RealTime:
            return clock_.unscaledTime >= w.until - 1e-5;
        case K::Frame:
            return clock_.frameCount >= w.frame;
        case K::EndOfFrame:
            return false;
        case K::Predicate:
            return !w.predicate || w.predicate();
    }
    return false;
}

void RoutineScheduler::Resume(bool endOfFrame) {
    // By index, up to the count at the start: a routine started meanwhile waits for the next pass.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = routines_[i];
        if (e.done) continue;
        // hasOwner tells a routine that never had an owner, which runs on, from one whose owner is
        // gone, which ends.
        if (e.hasOwner) {
            Component* o = e.owner.get();
            if (!o || o->IsDestroyRequested() || !o->gameObject()->activeInHierarchy()) {
                Finish(e);
                continue;
            }
        }
        if (!WaitIsOver(e.promise->wait, endOfFrame)) continue;
        // Cleared before resuming because the body fills in its next wait while it runs; clearing
        // afterwards would erase that.
        e.promise->wait = WaitCondition{};
        auto handle = e.handle;
        Component* saved = currentOwner_;
        currentOwner_ = e.hasOwner ? e.owner.get() : nullptr;
        ++resumeDepth_;
        handle.resume();  // may push to routines_: `e` is not used after this
        --resumeDepth_;
        currentOwner_ = saved;
        // Index i still names the same entry: additions go to the end, and nothing is erased while
        // resumeDepth_ is above zero. A child is listed after its parent, so when it runs to its
        // end here the parent notices on the next per-frame pass.
        if (handle.done()) Finish(routines_[i]);
    }
    FreeFinished();
}

void RoutineScheduler::FreeFinished() {
    if (resumeDepth_ > 0) return;
    for (auto& e : routines_)
        if (e.done && e.handle) {
            auto h = e.handle;
            e.handle = nullptr;
            h.destroy();
        }
    std::erase_if(routines_, [](const Entry& e) { return e.done && !e.handle; });
}

void RoutineScheduler::DestroyAll() {
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
}

}  // namespace engine
