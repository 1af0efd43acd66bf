#pragma once
// The physics world: every fixed step it finds the overlapping pairs of enabled colliders on
// active objects where at least one is a trigger, and reports OnTriggerEnter once when a pair
// starts touching, OnTriggerStay each step after, and OnTriggerExit once when it stops — also
// when one side is disabled, deactivated or destroyed. Each side's components hear about the
// other side's collider (every component that is not being destroyed, enabled or not, so a
// report can switch a behaviour on). Two colliders under the same Rigidbody, or on the same
// object, are one body and do not report each other. Rays test colliders against a layer mask.

#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/camera.h"

namespace engine {

class World;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Transform* transform() const;
    GameObject* gameObject() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world's physics, hooked into its fixed steps on first use.
    static PhysicsWorld& Install(World& world);
    static PhysicsWorld* Of(const World& world);

    bool queriesHitTriggers = true;

    // Layer collision matrix: pairs of ignored layers report nothing.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    // Nearest hit along the ray within maxDistance on the layers of layerMask.
    bool Raycast(const Ray& ray, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = ~0,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(
        const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
        int layerMask = ~0,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Colliders touching the sphere.
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = ~0) const;

    // Overlap test of two colliders as they stand now.
    static bool Overlaps(const Collider& a, const Collider& b);

    // Runs the overlap reports now (the FixedStep phase calls this).
    void Step();
    int ColliderCount() const { return static_cast<int>(colliders_.size()); }
    int ContactCount() const { return static_cast<int>(contacts_.size()); }

    void Add(Collider* c);
    void Remove(Collider* c);  // reports exits for its contacts

private:
    using Key = std::pair<uint64_t, uint64_t>;  // physics ids, lower first
    struct Contact {
        Collider* a;
        Collider* b;
    };
    enum class Report { Enter, Stay, Exit };
    bool Candidates(const Collider* a, const Collider* b) const;
    static void Send(Report r, Collider* a, Collider* b);
    bool Hits(const Collider* c, int layerMask, QueryTriggerInteraction triggers) const;

    World& world_;
    int hook_ = 0;
    uint64_t nextId_ = 1;
    std::vector<Collider*> colliders_;  // in registration order
    std::map<Key, Contact> contacts_;
    uint32_t ignore_[32] = {};
    // Scratch of a step, kept to spare allocations.
    std::vector<std::pair<Key, Contact>> touching_;
    std::vector<Bounds> bounds_;
    std::vector<Key> gone_;
    std::vector<std::pair<Key, bool>> reports_;
};

// Static calls on the current world's physics.
namespace Physics {
inline constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
inline constexpr int AllLayers = ~0;
bool Raycast(const Ray& ray, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                   float maxDistance = std::numeric_limits<float>::infinity(),
                                   int layerMask = DefaultRaycastLayers);
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
}  // namespace Physics

}  // namespace engine
