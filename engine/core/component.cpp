/*
 * Ties a component to its object and world: state is read through the owning object, while
 * enabling and routines are passed on to the world.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

World& Component::world() const {
    // Needs an attached component, unlike transform(), which gives null without an object.
    return gameObject_->world();
}

const std::string& Component::name() const {
    return gameObject_->name;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Set before the world is told, so isActiveAndEnabled already gives the new answer during the
    // call.
    enabled_ = enabled;
    if (gameObject_) world().OnComponentEnabled(this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    // The routine was released from its owner above, so a refused one must be destroyed by hand.
    if (!gameObject_->activeInHierarchy()) {
        // As in the editor: a routine cannot start on an inactive object.
        h.destroy();
        return {};
    }
    return RoutineHandle(world().StartRoutine(h, h.promise(), this));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (handle) world().StopRoutine(handle.Id());
}

void Component::StopAllCoroutines() {
    world().StopRoutinesOf(this);
}

}  // namespace engine
