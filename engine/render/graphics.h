#pragma once
// Whole-picture copies between textures, render targets and the screen.

#include "engine/core/math.h"
#include "engine/render/texture_source.h"

namespace engine {

class RenderTexture;

class Graphics {
public:
    // Fills `dst` (the screen when null) with `src` stretched over it.
    static void Blit(const TextureSource& src, RenderTexture* dst);
    // The destination pixel at texture coordinates uv shows the source at uv·scale + offset,
    // sampled with the source's filter and wrap mode: scale (1, −1) with offset (0, 1) mirrors
    // the picture top to bottom.
    static void Blit(const TextureSource& src, RenderTexture* dst, Vector2 scale, Vector2 offset);
};

}  // namespace engine
