#pragma once
// A float curve over time: keyframes joined by straight lines or smooth (Hermite) steps.

#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
};

enum class CurveInterpolation { Linear, Smooth };

class AnimationCurve {
public:
    std::vector<Keyframe> keys;  // kept sorted by time
    CurveInterpolation interpolation = CurveInterpolation::Linear;

    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> k,
                   CurveInterpolation mode = CurveInterpolation::Linear);

    void AddKey(float time, float value);
    // Value at `time`; held at the first and last key outside them, 0 with no keys.
    float Evaluate(float time) const;
    int length() const { return static_cast<int>(keys.size()); }

    static AnimationCurve Constant(float value) { return AnimationCurve({{0, value}, {1, value}}); }
    static AnimationCurve Linear(float t0, float v0, float t1, float v1) {
        return AnimationCurve({{t0, v0}, {t1, v1}});
    }
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1) {
        return AnimationCurve({{t0, v0}, {t1, v1}}, CurveInterpolation::Smooth);
    }
};

}  // namespace engine
