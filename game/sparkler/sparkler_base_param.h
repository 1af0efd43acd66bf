#pragma once
// The colours of a sparkler's stages: one record per stage, one list of them per look.

#include <memory>
#include <vector>

#include "engine/particles/gradient.h"
#include "engine/render/color.h"

namespace game {

using GradientRef = std::shared_ptr<engine::Gradient>;

// A start colour whose alpha is exactly 0 leaves that system's own start colour alone.
struct SparklerBaseParam {
    engine::Color MainStartColor = engine::Color::Clear();
    GradientRef MainTrailGradient;
    engine::Color LongStartColor = engine::Color::Clear();
    GradientRef LongTrailGradient;
    engine::Color GlowStartColor = engine::Color::Clear();  // the glow has no trail
    engine::Color ShortStartColor = engine::Color::Clear();
    GradientRef ShortTrailGradient;
    engine::Color SubStartColor = engine::Color::Clear();
    GradientRef SubTrailGradient;
};

// One look: an entry per stage slot the sparkler uses (four, or five with an end group).
struct SparklerBaseParams {
    std::vector<SparklerBaseParam> SparklerBaseParam_;
};

}  // namespace game
