/*
 * Builds rotations from an axis or Euler angles, reads the angles back and rotates vectors. Euler
 * and EulerAngles must keep the same axis order.
 */
#include "engine/core/math.h"

namespace engine {

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    float half = deg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler() above (Y, X, Z order), in degrees 0..360.
    float sinX = 2 * (w * x - y * z);
    // Rounding can push sinX just past 1, where asin gives NaN, so the angle is pinned to 90
    // degrees either way.
    float ex = std::fabs(sinX) >= 1 ? std::copysign(Mathf::PI / 2, sinX) : std::asin(sinX);
    float ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
    float ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
    auto wrap = [](float r) {
        float d = r * Mathf::Rad2Deg;
        return d < 0 ? d + 360 : d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 q{x, y, z};
    // Shorter form of q * v * inverse(q), valid only for unit length.
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

}  // namespace engine
