#pragma once
// Shape tests in world space shared by the colliders and the physics world.

#include "engine/core/math.h"

namespace engine {

class BoxCollider;

namespace geometry {

struct Obb {
    Vector3 center;
    Vector3 axis[3];  // unit axes
    Vector3 half;     // half extents along the axes
};

Obb WorldBox(const BoxCollider& c);
Vector3 ClosestOnObb(const Obb& b, Vector3 p);
Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p);
float SegmentSegmentDistance(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2);
float SegmentObbDistance(Vector3 a, Vector3 b, const Obb& box);
bool ObbObb(const Obb& a, const Obb& b);
// First hit of a unit-direction ray with a sphere; t = 0 when the origin is inside.
bool RaySphere(Vector3 origin, Vector3 dir, Vector3 center, float radius, float& t);

}  // namespace geometry
}  // namespace engine
