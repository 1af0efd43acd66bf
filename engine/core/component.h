#pragma once
// Component: a behaviour attached to a GameObject. The world calls the lifecycle hooks in the
// frame order documented on World::Frame.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;

// Ends a subscription (an observable value, an event) when destroyed or disposed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> dispose) : dispose_(std::move(dispose)) {}
    Subscription(Subscription&& o) noexcept : dispose_(std::move(o.dispose_)) { o.dispose_ = {}; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Dispose();
            dispose_ = std::move(o.dispose_);
            o.dispose_ = {};
        }
        return *this;
    }
    ~Subscription() { Dispose(); }
    void Dispose() {
        if (dispose_) {
            auto d = std::move(dispose_);
            dispose_ = {};
            d();
        }
    }

private:
    std::function<void()> dispose_;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    // Timeline events of an animator on this object arrive here by name; true when handled.
    virtual bool OnAnimationEvent(const std::string& hook) { return false; }

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    World& world() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Routines started here stop when the component is destroyed or its object deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Keeps a subscription alive exactly as long as this component.
    void AddSubscription(Subscription s) { subscriptions_.push_back(std::move(s)); }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    std::vector<Subscription> subscriptions_;
};

}  // namespace engine
