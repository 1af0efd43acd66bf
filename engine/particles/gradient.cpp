#include "engine/particles/gradient.h"

namespace engine {

Gradient::Gradient(std::initializer_list<GradientColorKey> colors,
                   std::initializer_list<GradientAlphaKey> alphas)
    : colorKeys(colors), alphaKeys(alphas) {}
void Gradient::SetKeys(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a) {
    colorKeys = std::move(c);
    alphaKeys = std::move(a);
}
Color Gradient::Evaluate(float) const { return Color::White(); }
float MinMaxCurve::Evaluate(float, float) const { return constantMax; }
Color MinMaxGradient::Evaluate(float, float) const { return colorMax; }

}  // namespace engine
