#pragma once
// The "one live instance" of a persistent component, cached per world: tests run several
// worlds in one process, so a plain static would hand one world's object to another.

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {

template <class T>
struct InstanceSlot {
    engine::Ref<T> instance;
};

// The world's cached instance of T, as a slot the caller may fill.
template <class T>
engine::Ref<T>& CachedInstance(engine::World& world) {
    auto* slot = world.GetService<InstanceSlot<T>>();
    if (!slot) slot = &world.EmplaceService<InstanceSlot<T>>();
    return slot->instance;
}

// The cached instance when it is still alive and not on its way out.
template <class T>
T* LiveInstance(engine::World& world) {
    T* cached = CachedInstance<T>(world).get();
    return cached && !cached->IsDestroyRequested() ? cached : nullptr;
}

// The world's instance of T: the cached one, else the first found in the loaded scenes
// (then cached). Logs `missingLine` and yields null when there is none.
template <class T>
T* FindInstanceIn(engine::World& world, std::string_view missingLine) {
    if (T* live = LiveInstance<T>(world)) return live;
    T* found = world.FindObjectOfType<T>();
    CachedInstance<T>(world) = found;
    if (!found) engine::Log::Error(missingLine);
    return found;
}

// The same for the current world. Components use FindInstanceIn with their own world, so a
// call made outside a frame, with another world current, still finds their partner.
template <class T>
T* FindInstance(std::string_view missingLine) {
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error(missingLine);
        return nullptr;
    }
    return FindInstanceIn<T>(*world, missingLine);
}

}  // namespace game
