/*
 * Keeps keyframes ordered by time and blends between the two around a requested time; the
 * constructor and AddKey uphold the order that Evaluate's binary search depends on.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> k, CurveInterpolation mode)
    : keys(k), interpolation(mode) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(float time, float value) {
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys.insert(it, {time, value});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Past the two checks above, the time lies strictly inside the keys, so the key found has one
    // before it.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float span = b.time - a.time;
    float u = span > 0 ? (time - a.time) / span : 1;
    // Eases both ends: 0.25 becomes 0.15625, while 0.5 stays 0.5.
    if (interpolation == CurveInterpolation::Smooth) u = u * u * (3 - 2 * u);
    return a.value + (b.value - a.value) * u;
}

}  // namespace engine
