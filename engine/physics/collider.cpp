/*
 * Places box, sphere and capsule volumes in world space and answers three questions about them:
 * their enclosing bounds, where a ray enters, and which of their points is nearest. Each query
 * rebuilds the world shape from the transform, so a moved or scaled object is seen at the next
 * call with no update step. The ray tests normalize the direction and hand the entry distance to
 * Finish, which applies the distance limit and fills the hit. The geometry helpers work on plain
 * world-space values and also serve the pair tests of the physics world. Enabling a collider
 * registers it with its world's PhysicsWorld; disabling or destroying it takes it out again.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace engine {

bool Bounds::Intersects(const Bounds& o) const {
    // The intervals are closed, so boxes that only touch still intersect: spans 0..1 and 1..2 on x
    // pass. Overlaps uses this as a first filter, and its exact shape tests are the stricter ones.
    Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z &&
           b0.z <= a1.z;
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

void Collider::OnEnable() {
    PhysicsWorld::Install(world()).Add(this);
}

void Collider::OnDisable() {
    // Of does not create a physics world, unlike Install. The flag is also cleared when the
    // PhysicsWorld goes away, so a collider that outlives it makes no call here.
    if (registered_)
        if (auto* p = PhysicsWorld::Of(world())) p->Remove(this);
}

Collider::~Collider() {
    // After a normal OnDisable the flag is already false, because Remove clears it, and nothing
    // happens here.
    if (registered_ && gameObject())
        if (auto* p = PhysicsWorld::Of(world())) p->Remove(this);
}

// ---------------------------------------------------------------- shapes in world space

namespace geometry {

Obb WorldBox(const BoxCollider& c) {
    const Transform& t = *c.transform();
    Obb b;
    b.center = t.TransformPoint(c.center);
    Quaternion r = t.rotation();
    Vector3 s = t.lossyScale();
    b.axis[0] = r * Vector3(1, 0, 0);
    b.axis[1] = r * Vector3(0, 1, 0);
    b.axis[2] = r * Vector3(0, 0, 1);
    // A mirrored object has a negative scale; the absolute value keeps the half extents from going
    // below zero, which the clamp to -h..h in ClosestOnObb needs. Size 2 at scale -3 gives half 3.
    b.half = {std::fabs(c.size.x * s.x) / 2, std::fabs(c.size.y * s.y) / 2,
              std::fabs(c.size.z * s.z) / 2};
    return b;
}

// Measures the offset from the centre along each box axis, clamps it to the half extent and
// rebuilds the point. With half 1, an offset of 3 becomes 1 while 0.4 stays, so a point inside
// comes back as itself, up to rounding. The axes must be perpendicular and of unit length.
Vector3 ClosestOnObb(const Obb& b, Vector3 p) {
    Vector3 d = p - b.center;
    Vector3 out = b.center;
    const float h[3] = {b.half.x, b.half.y, b.half.z};
    for (int i = 0; i < 3; ++i) {
        float dist = std::clamp(Vector3::Dot(d, b.axis[i]), -h[i], h[i]);
        out += b.axis[i] * dist;
    }
    return out;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    // A capsule no taller than its diameter has both ends in one place; this avoids dividing by a
    // zero length.
    if (len2 <= 1e-12f) return a;
    float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

float SegmentSegmentDistance(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
    // Closest points of two segments (Ericson, Real-Time Collision Detection 5.1.9).
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.SqrMagnitude(), e = d2.SqrMagnitude(), f = Vector3::Dot(d2, r);
    float s = 0, t = 0;
    const float eps = 1e-12f;
    // Both segments are points, as when Overlaps compares two spheres.
    if (a <= eps && e <= eps) return (p1 - p2).Magnitude();
    if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = Vector3::Dot(d1, r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = Vector3::Dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments make denom about zero, so s starts at 0 and the steps below
            // correct it. Take (0,0,0)-(2,0,0) against (5,1,0)-(6,1,0): s = 0 gives t = -5, t is
            // set to 0, and s is solved again as 10/4, clamped to 1. The distance is then from
            // (2,0,0) to (5,1,0).
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is moved to an end of the second segment, the old s no longer fits, so it is
            // solved again for that end.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).Magnitude();
}

float SegmentObbDistance(Vector3 a, Vector3 b, const Obb& box) {
    // The distance to a convex set is convex along a segment: a golden-section search finds
    // its minimum.
    auto dist = [&](float t) {
        Vector3 p = a + (b - a) * t;
        return (ClosestOnObb(box, p) - p).Magnitude();
    };
    float lo = 0, hi = 1;
    const float g = 0.6180339887f;
    float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    float f1 = dist(x1), f2 = dist(x2);
    // Each round keeps about 0.618 of the range and reuses one inner sample, so it costs only one
    // new distance. The range falls below 1e-5 after about 24 rounds; 40 is just a cap.
    for (int i = 0; i < 40 && hi - lo > 1e-5f; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = dist(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = dist(x2);
        }
    }
    // The inner samples never land exactly on the ends, so a minimum at an end has to be measured
    // separately.
    return std::min({f1, f2, dist(0), dist(1)});
}

bool ObbObb(const Obb& a, const Obb& b) {
    // Separating axes: the 3 + 3 face normals and the 9 edge cross products.
    Vector3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
    for (int i = 0; i < 3; ++i) axes[n++] = b.axis[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Vector3 c = Vector3::Cross(a.axis[i], b.axis[j]);
            // Parallel edges give a cross product near zero, which has no direction to normalize.
            // Skipping it loses nothing, as the face normals cover that case, and n counts the
            // axes really used.
            if (c.SqrMagnitude() > 1e-10f) axes[n++] = c.Normalized();
        }
    Vector3 d = b.center - a.center;
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    const float hb[3] = {b.half.x, b.half.y, b.half.z};
    for (int k = 0; k < n; ++k) {
        Vector3 L = axes[k];
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += ha[i] * std::fabs(Vector3::Dot(a.axis[i], L));
            rb += hb[i] * std::fabs(Vector3::Dot(b.axis[i], L));
        }
        // Touching is not overlap: two boxes of half 0.5 with centres 1 apart on x give 1 >= 0.5 +
        // 0.5 and count as separate.
        if (std::fabs(Vector3::Dot(d, L)) >= ra + rb) return false;
    }
    return true;
}

// Solves t² + 2bt + cc = 0, which holds only for a unit dir. From (0,0,-5) along +z to a sphere of
// radius 1 at the origin, b = -5, cc = 24 and disc = 1, so t = 4.
bool RaySphere(Vector3 o, Vector3 dir, Vector3 c, float r, float& t) {
    Vector3 m = o - c;
    float b = Vector3::Dot(m, dir);
    float cc = m.SqrMagnitude() - r * r;
    if (cc <= 0) {
        t = 0;
        return true;
    }
    // The origin is outside and the sphere's centre lies behind it, so the ray can only move away.
    if (b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}

}  // namespace geometry

using namespace geometry;

namespace {

bool Finish(const Collider& c, const Ray& ray, float t, Vector3 normal, float maxDistance,
            RaycastHit& hit) {
    // On a miss the hit is left untouched. The distance t counts along the normalized direction,
    // so it is in world units whatever length ray.direction has.
    if (t > maxDistance) return false;
    hit.collider = const_cast<Collider*>(&c);
    hit.distance = t;
    hit.point = ray.origin + ray.direction.Normalized() * t;
    hit.normal = normal;
    return true;
}

Vector3 MaxAbs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

// ---------------------------------------------------------------- box

Bounds BoxCollider::bounds() const {
    Obb b = WorldBox(*this);
    Vector3 e;
    for (int i = 0; i < 3; ++i) {
        const float h = i == 0 ? b.half.x : (i == 1 ? b.half.y : b.half.z);
        // Each box axis adds its reach on every world axis. A box with halves 1, turned 45 degrees
        // about z, reaches 0.707 + 0.707 = 1.414 along x.
        e += MaxAbs(b.axis[i]) * h;
    }
    return {b.center, e};
}

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Obb b = WorldBox(*this);
    Vector3 dir = ray.direction.Normalized();
    Vector3 d = ray.origin - b.center;
    const float h[3] = {b.half.x, b.half.y, b.half.z};
    // Starting tmin at 0 does two jobs: an origin inside the box keeps enterAxis at -1 and hits at
    // distance 0, and a box behind the ray ends with tmax below tmin and is a miss.
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        float o = Vector3::Dot(d, b.axis[i]);
        float v = Vector3::Dot(dir, b.axis[i]);
        // The ray runs parallel to this pair of faces. Dividing by v would blow up, so it either
        // misses here or the pair sets no limit.
        if (std::fabs(v) < 1e-9f) {
            if (o < -h[i] || o > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - o) / v, t2 = (h[i] - o) / v;
        // The sign tells which face is entered. With o = -5, v = 1 and h = 1, t1 = 4 is the face
        // on the negative side, so the normal is -axis; a negative v swaps the two and flips the
        // sign.
        float sign = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    Vector3 normal = enterAxis >= 0 ? b.axis[enterAxis] * enterSign : -dir;
    return Finish(*this, ray, tmin, normal, maxDistance, hit);
}

Vector3 BoxCollider::ClosestPoint(Vector3 point) const {
    return ClosestOnObb(WorldBox(*this), point);
}

// ---------------------------------------------------------------- sphere

Vector3 SphereCollider::WorldCenter() const {
    return transform()->TransformPoint(center);
}

float SphereCollider::WorldRadius() const {
    Vector3 s = MaxAbs(transform()->lossyScale());
    // The largest scale is used so that the shape stays a sphere: radius 0.5 at scale (1, 2, -3)
    // gives 1.5.
    return radius * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
    float r = WorldRadius();
    return {WorldCenter(), {r, r, r}};
}

bool SphereCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 c = WorldCenter(), dir = ray.direction.Normalized();
    float t;
    if (!RaySphere(ray.origin, dir, c, WorldRadius(), t)) return false;
    Vector3 p = ray.origin + dir * t;
    // At t = 0 the origin is inside and may be the centre itself, where no outward normal exists,
    // so the normal faces back along the ray.
    return Finish(*this, ray, t, t > 0 ? (p - c).Normalized() : -dir, maxDistance, hit);
}

Vector3 SphereCollider::ClosestPoint(Vector3 point) const {
    Vector3 c = WorldCenter();
    float r = WorldRadius();
    Vector3 d = point - c;
    if (d.SqrMagnitude() <= r * r) return point;
    return c + d.Normalized() * r;
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const {
    const Transform& t = *transform();
    Vector3 s = MaxAbs(t.lossyScale());
    int axis = std::clamp(direction, 0, 2);
    const float sc[3] = {s.x, s.y, s.z};
    float other = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) other = std::max(other, sc[i]);
    worldRadius = radius * other;
    // The height includes both caps, so the radius is taken off each half: height 2 and radius 0.5
    // at scale 1 leave a half segment of 0.5. When the radius takes it all, half is 0 and the
    // capsule is a sphere.
    float half = std::max(height * sc[axis] / 2 - worldRadius, 0.0f);
    Vector3 local =
        axis == 0 ? Vector3(1, 0, 0) : (axis == 1 ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
    Vector3 c = t.TransformPoint(center);
    Vector3 dir = (t.rotation() * local).Normalized();
    a = c - dir * half;
    b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    Vector3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return {(lo + hi) / 2, (hi - lo) / 2 + Vector3(r, r, r)};
}

bool CapsuleCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 dir = ray.direction.Normalized();
    float best = std::numeric_limits<float>::infinity();
    Vector3 normal;
    // The two end spheres.
    for (Vector3 c : {a, b}) {
        float t;
        if (RaySphere(ray.origin, dir, c, r, t) && t < best) {
            best = t;
            normal = t > 0 ? (ray.origin + dir * t - c).Normalized() : -dir;
        }
    }
    // The side: the ray against the infinite cylinder, kept between the ends.
    Vector3 axis = b - a;
    float len = axis.Magnitude();
    if (len > 1e-6f) {
        Vector3 u = axis / len;
        Vector3 m = ray.origin - a;
        // Taking out the parts along the axis turns the infinite cylinder into a circle of radius
        // r in the plane across it.
        Vector3 dp = dir - u * Vector3::Dot(dir, u);
        Vector3 mp = m - u * Vector3::Dot(m, u);
        float qa = dp.SqrMagnitude(), qb = 2 * Vector3::Dot(dp, mp), qc = mp.SqrMagnitude() - r * r;
        // The origin is within the infinite cylinder. Between the ends it is inside the capsule;
        // beyond them the ray can only enter through a cap, so the result of the sphere loop
        // stands.
        if (qc <= 0) {
            float along = Vector3::Dot(m, u);
            if (along >= 0 && along <= len) {
                best = 0;
                normal = -dir;
            }
        } else if (qa > 1e-12f) {
            float disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                float t = (-qb - std::sqrt(disc)) / (2 * qa);
                float along = Vector3::Dot(m + dir * t, u);
                // A side hit past either end is dropped, since the surface there is a cap.
                if (t >= 0 && along >= 0 && along <= len && t < best) {
                    best = t;
                    Vector3 p = ray.origin + dir * t;
                    normal = (p - (a + u * along)).Normalized();
                }
            }
        }
    }
    // This must come before Finish: with an unlimited maxDistance, its check t > maxDistance would
    // let an infinite t through as a hit.
    if (!std::isfinite(best)) return false;
    return Finish(*this, ray, best, normal, maxDistance, hit);
}

Vector3 CapsuleCollider::ClosestPoint(Vector3 point) const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 c = ClosestOnSegment(a, b, point);
    Vector3 d = point - c;
    if (d.SqrMagnitude() <= r * r) return point;
    return c + d.Normalized() * r;
}

}  // namespace engine
