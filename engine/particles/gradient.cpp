/*
 * Evaluates colour gradients and the constant, range or curve values that sit beside them. SetKeys
 * stores both key lists sorted by time, and Sample relies on that order when it walks to the pair
 * of keys around t. Colour and alpha are sampled separately from their own lists and joined in one
 * Color. The MinMax types switch on their mode, taking t as the position along a curve or gradient
 * and lerp as the blend from minimum to maximum.
 */
#include "engine/particles/gradient.h"

#include <algorithm>

namespace engine {

Gradient::Gradient(std::initializer_list<GradientColorKey> colors,
                   std::initializer_list<GradientAlphaKey> alphas) {
    SetKeys(colors, alphas);
}

void Gradient::SetKeys(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a) {
    colorKeys = std::move(c);
    alphaKeys = std::move(a);
    // Stable, so keys that share a time keep the order they were given in, which fixes the two
    // sides of a hard step.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
}

namespace {

// Finds the keys around t and the blend between them (Fixed: the later key's value holds from
// its time back to the previous key).
template <class Keys, class Get, class Mix>
auto Sample(const Keys& keys, float t, GradientMode mode, Get get, Mix mix) {
    // Outside the keys the end values hold. front() needs at least one key, so callers test for an
    // empty list first.
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t) ++i;
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    if (mode == GradientMode::Fixed) return get(b);
    float span = b.time - a.time;
    // Keys at 0.2 and 0.6 with t = 0.3 give u = 0.1 / 0.4 = 0.25.
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    return mix(get(a), get(b), u);
}

}  // namespace

Color Gradient::Evaluate(float t) const {
    Color c = Color::White();
    if (!colorKeys.empty())
        c = Sample(
            colorKeys, t, mode, [](const GradientColorKey& k) { return k.color; },
            [](Color x, Color y, float u) { return Color::LerpUnclamped(x, y, u); });
    // Replaces whatever alpha the colour keys carried.
    c.a = alphaKeys.empty()
              ? 1.0f
              : Sample(
                    alphaKeys, t, mode, [](const GradientAlphaKey& k) { return k.alpha; },
                    [](float x, float y, float u) { return x + (y - x) * u; });
    return c;
}

float MinMaxCurve::Evaluate(float t, float lerp) const {
    switch (mode) {
        case MinMaxCurveMode::Constant:
            return constantMax;
        case MinMaxCurveMode::TwoConstants:
            return constantMin + (constantMax - constantMin) * lerp;
        case MinMaxCurveMode::Curve:
            return curveMax.Evaluate(t) * curveMultiplier;
        case MinMaxCurveMode::TwoCurves: {
            float a = curveMin.Evaluate(t), b = curveMax.Evaluate(t);
            return (a + (b - a) * lerp) * curveMultiplier;
        }
    }
    return constantMax;
}

Color MinMaxGradient::Evaluate(float t, float lerp) const {
    switch (mode) {
        case MinMaxGradientMode::Color:
            return colorMax;
        case MinMaxGradientMode::TwoColors:
            return Color::LerpUnclamped(colorMin, colorMax, lerp);
        case MinMaxGradientMode::Gradient:
            return gradientMax.Evaluate(t);
        case MinMaxGradientMode::TwoGradients:
            return Color::LerpUnclamped(gradientMin.Evaluate(t), gradientMax.Evaluate(t), lerp);
        case MinMaxGradientMode::RandomColor:
            // Here lerp is the place in the gradient and t is ignored.
            return gradientMax.Evaluate(lerp);
    }
    return colorMax;
}

}  // namespace engine
