#pragma once
// GlitchEffect: the glitch look (tint, grey scale, sliding lines, scan lines, blocks, grain,
// vignette, split colour channels) on a camera's picture. Placed and set up in scene data;
// every setting goes to its shader value on every frame.

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/texture2d.h"
#include "game/ui/glitch/custom_image_effect_base.h"

namespace game {

class GlitchEffect : public CustomImageEffectBase {
public:
    GlitchEffect();
    std::string ShaderName() const override;

    // Settings, as the designer sets them (defaults leave the picture as it is apart from
    // the vignette).
    engine::Color color = engine::Color::White();
    bool GrayScale = false;
    float UVGlitchXScale = 0;
    float UVGlitchXRate = 30;
    float UVGlitchYScale = 0;
    float UVGlitchYRate = 30;
    bool UseNoiseTexture = false;
    engine::Texture2DPtr NoiseTexture;
    engine::Vector2 tiling{1, 1};
    engine::Vector2 offset{0, 0};
    float ScanSpeed = 0;
    float ScanPower = 0;
    bool UVPixelate = false;
    float PixelateLevel = 1000;
    float PixelateRate = 100;
    float Grain = 0;
    float Vignette = 1;
    bool RGBNoise = false;
    float RGBNoiseXScale = 0;
    float RGBNoiseXRate = 1;
    float RGBNoiseYScale = 0;
    float RGBNoiseYRate = 1;
    float RGBGrain = 0;

    // Public so tools and tests can push the settings without drawing a frame.
    void UpdateMaterial() override;
    using CustomImageEffectBase::Material;
};

}  // namespace game
