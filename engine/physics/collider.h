#pragma once
// Colliders: box, sphere and capsule volumes in their object's space (center, size/radius/height
// scaled by the object's scale, turned by its rotation). Enabled colliders on active objects
// take part in the physics world's overlap reports and ray queries.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

struct Ray;
class Rigidbody;

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2; }
    bool Intersects(const Bounds& o) const;
    bool Contains(Vector3 p) const;
};

struct RaycastHit;

class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center;

    // World-space axis-aligned box around the volume.
    virtual Bounds bounds() const = 0;
    // The ray's first entry into this volume within maxDistance (a ray starting inside hits at
    // distance 0).
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const = 0;
    // The point of the volume nearest to `point` (the point itself when inside).
    virtual Vector3 ClosestPoint(Vector3 point) const = 0;
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

private:
    friend class PhysicsWorld;
    bool registered_ = false;
    uint64_t physicsId_ = 0;  // registration order: reports run in a stable order
};

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::One();
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 ClosestPoint(Vector3 point) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 ClosestPoint(Vector3 point) const override;
    Vector3 WorldCenter() const;
    float WorldRadius() const;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis: 0 x, 1 y, 2 z
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 ClosestPoint(Vector3 point) const override;
    // World-space ends of the inner segment and the world radius.
    void WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const;
};

// Marks an object as a moving body. Only kinematic bodies are simulated (they are moved by
// code); velocity is kept for those who read it.
class Rigidbody : public Component {
public:
    bool isKinematic = true;
    bool useGravity = false;
    Vector3 velocity;
};

}  // namespace engine
