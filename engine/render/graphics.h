#pragma once
// Whole-picture copies between textures, render targets and the screen.

#include "engine/core/math.h"
#include "engine/render/texture_source.h"

namespace engine {

class Material;
class RenderTexture;

class Graphics {
public:
    // Fills `dst` (the screen when null) with `src` stretched over it.
    static void Blit(const TextureSource& src, RenderTexture* dst);
    // The destination pixel at texture coordinates uv shows the source at uv·scale + offset,
    // sampled with the source's filter and wrap mode: scale (1, −1) with offset (0, 1) mirrors
    // the picture top to bottom.
    static void Blit(const TextureSource& src, RenderTexture* dst, Vector2 scale, Vector2 offset);
    // Through a material: its shader's image function when it has one (post-processing),
    // else a copy with the material's "_MainTex" scale and offset.
    static void Blit(const TextureSource& src, RenderTexture* dst, const Material& material);
};

}  // namespace engine
