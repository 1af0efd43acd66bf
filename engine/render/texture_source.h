#pragma once
// A read-only view of a picture to sample from: a Texture2D, a RenderTexture or the screen.
// Row 0 is the bottom row (v = 0), whatever the storage order.

#include <cstddef>

#include "engine/render/color.h"
#include "engine/render/texture2d.h"

namespace engine {

class RenderTexture;

struct TextureSource {
    const Color32* pixels = nullptr;  // the bottom row
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;  // pixels from one row to the one above it
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;

    TextureSource() = default;
    TextureSource(const Texture2D& texture);
    TextureSource(const RenderTexture& texture);

    const Color32* Row(int j) const { return pixels + j * stride; }
    bool IsValid() const { return pixels != nullptr && width > 0 && height > 0; }
};

}  // namespace engine
