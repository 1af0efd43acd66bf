#pragma once
// The world's components of one kind, stepped together in one phase of every frame (animators
// in Animate, particle systems in LateAnimate). A component joins when it is enabled and leaves
// when it is disabled or destroyed; leaving during a step is safe, and one that joins during a
// step waits for the next.

#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace engine {

template <class T>
class PhaseRegistry {
public:
    using StepFunction = void (*)(T& component, float dt);

    PhaseRegistry(World& world, Phase phase, StepFunction step) : world_(world), step_(step) {
        hook_ = world_.AddHook(phase, [this](float dt) { Step(dt); });
    }
    ~PhaseRegistry() { world_.RemoveHook(hook_); }
    PhaseRegistry(const PhaseRegistry&) = delete;
    PhaseRegistry& operator=(const PhaseRegistry&) = delete;

    void Add(T* component) {
        if (std::find(members_.begin(), members_.end(), component) == members_.end())
            members_.push_back(component);
    }
    void Remove(T* component) {
        auto it = std::find(members_.begin(), members_.end(), component);
        if (it == members_.end()) return;
        if (stepping_)
            *it = nullptr;  // erased once the step is over
        else
            members_.erase(it);
    }
    void Step(float dt) {
        stepping_ = true;
        const size_t n = members_.size();
        for (size_t i = 0; i < n; ++i) {
            T* c = members_[i];
            if (c && c->isActiveAndEnabled() && !c->IsDestroyRequested()) step_(*c, dt);
        }
        stepping_ = false;
        members_.erase(std::remove(members_.begin(), members_.end(), nullptr), members_.end());
    }
    int Count() const {
        return static_cast<int>(
            std::count_if(members_.begin(), members_.end(), [](T* c) { return c != nullptr; }));
    }

private:
    World& world_;
    StepFunction step_;
    int hook_ = 0;
    bool stepping_ = false;
    std::vector<T*> members_;
};

}  // namespace engine
