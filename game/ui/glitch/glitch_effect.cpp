/*
 * Carries the glitch settings from the component to the material that the image shader reads.
 * Constructing the component registers the shader, the base class's Awake looks it up by name, and
 * UpdateMaterial then copies the fields before each drawn picture. The property names here must
 * match those read in glitch_shader.cpp letter for letter.
 */
#include "game/ui/glitch/glitch_effect.h"

#include "game/ui/glitch/glitch_shader.h"

namespace game {

namespace {
// The material holds switches as floats; the shader counts a value above 0.5 as on.
float Flag(bool on) {
    return on ? 1.0f : 0.0f;
}
}  // namespace

GlitchEffect::GlitchEffect() {
    glitch::RegisterGlitchShader();
}

std::string GlitchEffect::ShaderName() const {
    return glitch::SHADER_NAME;
}

void GlitchEffect::UpdateMaterial() {
    engine::Material* m = m_Material.get();
    // UpdateMaterial is public, so it can be called before Awake has built the material.
    if (!m) return;
    m->SetColor("_Color", color);
    m->SetFloat("_GrayScale", Flag(GrayScale));
    m->SetFloat("_GlitchXScale", UVGlitchXScale);
    m->SetFloat("_GlitchXNoiseRate", UVGlitchXRate);
    m->SetFloat("_GlitchYScale", UVGlitchYScale);
    m->SetFloat("_GlitchYNoiseRate", UVGlitchYRate);
    m->SetFloat("_UseNoiseTex", Flag(UseNoiseTexture));
    m->SetTexture("_NoiseTex", NoiseTexture);
    m->SetTextureScale("_NoiseTex", tiling);
    m->SetTextureOffset("_NoiseTex", offset);
    m->SetFloat("_ScanSpeed", ScanSpeed);
    m->SetFloat("_ScanPower", ScanPower);
    m->SetFloat("_UVPixelate", Flag(UVPixelate));
    m->SetFloat("_PixelateLevel", PixelateLevel);
    m->SetFloat("_PixelateRate", PixelateRate);
    m->SetFloat("_GrainStrength", Grain);
    m->SetFloat("_Vignette", Vignette);
    m->SetFloat("_UseRGBNoise", Flag(RGBNoise));
    m->SetFloat("_RGBNoiseScaleX", RGBNoiseXScale);
    m->SetFloat("_RGBNoiseRateX", RGBNoiseXRate);
    m->SetFloat("_RGBNoiseScaleY", RGBNoiseYScale);
    m->SetFloat("_RGBNoiseRateY", RGBNoiseYRate);
    m->SetFloat("_RGBGrain", RGBGrain);
}

}  // namespace game
