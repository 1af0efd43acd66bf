#pragma once
// How a drawn colour meets the pixel under it.

namespace engine {

enum class BlendMode {
    Opaque,    // replaces the pixel (coverage at anti-aliased edges still blends)
    Alpha,     // src·a + dst·(1 − a)
    Additive,  // dst + src·a, each channel clamped at full: hot overlaps turn white
    Multiply,  // dst · lerp(1, src, a): darkens, for shadows and vignettes
    Screen,    // 1 − (1 − dst)(1 − src·a): a softer glow that never clips
};

}  // namespace engine
