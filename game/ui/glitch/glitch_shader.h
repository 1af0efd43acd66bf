#pragma once
// The "GlitchShader/GlitchEffect" image shader drawn on the CPU. Every parameter reads as its
// name says; with the defaults the picture is only darkened towards the corners (vignette).
//
//   "_Color"                 tint multiplied over every pixel
//   "_GrayScale"             1: every pixel becomes its luminance
//   "_GlitchXScale" / Rate   rows of the picture (in 32 bands) slide sideways by up to Scale of
//                          the width; the slide changes Rate times a second
//   "_GlitchYScale" / Rate   the same for columns, sliding up and down
//   "_UseNoiseTex", "_NoiseTex"  the slides take their noise from the texture's red channel
//                          (sampled with the texture's scale and offset) instead of a hash
//   "_ScanSpeed" / "_ScanPower"  dark scan lines every other row, scrolling ScanSpeed lines a
//   second
//   "_UVPixelate", "_PixelateLevel", "_PixelateRate"  blocks: the picture shows PixelateLevel
//   blocks
//                          across its width during PixelateRate percent of 0.1 s slices
//   "_GrainStrength"         grey noise added per pixel
//   "_Vignette"              darkening towards the corners (0: none)
//   "_UseRGBNoise", "_RGBNoiseScaleX"/Y, "_RGBNoiseRateX"/Y, "_RGBGrain"  the red and blue channels
//   are
//                          read offset by ±(Scale..Scale/2) of the picture, changing Rate times a
//                          second; RGBGrain adds noise to each channel on its own

#include "engine/render/shader.h"

namespace game::glitch {

inline constexpr const char* SHADER_NAME = "GlitchShader/GlitchEffect";

// Registers the shader once for the process; later calls do nothing.
void RegisterGlitchShader();

// The shader's image function: writes `dst` from `src` with the material's values, at `time`
// seconds of game time.
void DrawGlitch(const engine::Material& material, const engine::TextureSource& src,
                engine::RenderTexture& dst, double time);

}  // namespace game::glitch
