#pragma once
// Colour gradients (colour keys and alpha keys) and the "a constant, a range or a curve" values
// particle modules take.

#include <initializer_list>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/render/color.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0;
};
struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

enum class GradientMode { Blend, Fixed };

class Gradient {
public:
    std::vector<GradientColorKey> colorKeys;  // sorted by time; none means white
    std::vector<GradientAlphaKey> alphaKeys;  // sorted by time; none means opaque
    GradientMode mode = GradientMode::Blend;

    Gradient() = default;
    Gradient(std::initializer_list<GradientColorKey> colors,
             std::initializer_list<GradientAlphaKey> alphas);
    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    // Colour at `t` (0..1); alpha comes from the alpha keys.
    Color Evaluate(float t) const;

    static Gradient Constant(Color c) { return Gradient({{c, 0}}, {{c.a, 0}}); }
    static Gradient Linear(Color a, Color b) {
        return Gradient({{a, 0}, {b, 1}}, {{a.a, 0}, {b.a, 1}});
    }
};

enum class MinMaxCurveMode { Constant, TwoConstants, Curve, TwoCurves };

struct MinMaxCurve {
    MinMaxCurveMode mode = MinMaxCurveMode::Constant;
    float constantMin = 0, constantMax = 0;
    AnimationCurve curveMin, curveMax;
    float curveMultiplier = 1;

    MinMaxCurve() = default;
    MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}
    MinMaxCurve(float min, float max)
        : mode(MinMaxCurveMode::TwoConstants), constantMin(min), constantMax(max) {}
    MinMaxCurve(float multiplier, AnimationCurve curve)
        : mode(MinMaxCurveMode::Curve), curveMax(std::move(curve)), curveMultiplier(multiplier) {}
    MinMaxCurve(float multiplier, AnimationCurve min, AnimationCurve max)
        : mode(MinMaxCurveMode::TwoCurves),
          curveMin(std::move(min)),
          curveMax(std::move(max)),
          curveMultiplier(multiplier) {}

    float constant() const { return constantMax; }
    // `t` is the position along the curve (0..1), `lerp` picks between min and max (0..1).
    float Evaluate(float t, float lerp = 1) const;
};

enum class MinMaxGradientMode { Color, TwoColors, Gradient, TwoGradients, RandomColor };

struct MinMaxGradient {
    MinMaxGradientMode mode = MinMaxGradientMode::Color;
    Color colorMin = Color::White(), colorMax = Color::White();
    Gradient gradientMin, gradientMax;

    MinMaxGradient() = default;
    MinMaxGradient(Color c) : colorMin(c), colorMax(c) {}
    MinMaxGradient(Color min, Color max)
        : mode(MinMaxGradientMode::TwoColors), colorMin(min), colorMax(max) {}
    MinMaxGradient(Gradient g) : mode(MinMaxGradientMode::Gradient), gradientMax(std::move(g)) {}
    MinMaxGradient(Gradient min, Gradient max)
        : mode(MinMaxGradientMode::TwoGradients),
          gradientMin(std::move(min)),
          gradientMax(std::move(max)) {}
    static MinMaxGradient Random(Gradient g) {
        MinMaxGradient m(std::move(g));
        m.mode = MinMaxGradientMode::RandomColor;
        return m;
    }

    Color color() const { return colorMax; }
    const Gradient& gradient() const { return gradientMax; }
    // `t` is the position along the gradient, `lerp` picks between min and max (or, for
    // RandomColor, the place in the gradient).
    Color Evaluate(float t, float lerp = 1) const;
};

}  // namespace engine
