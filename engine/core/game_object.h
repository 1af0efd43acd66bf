/*
 * Holds an object's components and finds them by type, on the object itself, below it or above it.
 * AddComponent builds a component and hands it to Attach, which stores it and informs the world.
 * Searches go through dynamic_cast, so asking for a base class also finds derived ones. The
 * searches of children and parents follow the Transform links and use the same single-object
 * lookup at each step.
 */
#pragma once
// GameObject: a named thing in a scene, with a Transform, a tag, a layer and components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    World& world() const { return *world_; }
    Scene* scene() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken before the move, which leaves the unique_ptr empty; the object keeps ownership,
        // the caller only borrows.
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        // The earliest added match wins. A component whose destruction was requested may still be
        // in the list but is no longer found.
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested())
                out.push_back(t);
        return out;
    }
    // Searches this object and its descendants, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search of its whole branch, since nothing below it can be
        // active either.
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : transform_->children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        // Starts at this object itself and does not check whether the objects are active.
        for (auto* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    bool CompareTag(std::string_view t) const { return tag == t; }

private:
    friend class World;
    friend class Component;
    // Private, so that only the class and its friends can create objects.
    GameObject(World& world, std::string name);
    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        // Adds to one shared vector all the way down: an object's own matches come first, then
        // each child's branch in order.
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* c : GetComponents<T>()) out.push_back(c);
        for (auto* child : transform_->children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    World* world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    // This object's own switch; activeInHierarchy also asks every ancestor.
    bool activeSelf_ = true;
    Scene* scene_ = nullptr;  // the scene of the root of this object's hierarchy
};

// Defined here because the body needs the complete GameObject, which component.h only declares.
template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace engine
