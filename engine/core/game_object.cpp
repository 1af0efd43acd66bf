/*
 * Attaches components and works out whether an object is active, telling the world only of changes
 * that matter.
 */
#include "engine/core/game_object.h"

#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {}

GameObject::~GameObject() = default;

Scene* GameObject::scene() const {
    return scene_;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set before the world hears of the component, because world() and name() go
    // through it.
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    world_->OnComponentAdded(raw);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // Compared before and after the switch: under an inactive parent both are false, so only the
    // flag changes.
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    bool nowActive = activeInHierarchy();
    if (!wasActive && nowActive)
        world_->OnActivated(this);
    else if (wasActive && !nowActive)
        world_->OnDeactivated(this);
}

}  // namespace engine
