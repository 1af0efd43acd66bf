#pragma once
// A sprite: a rectangle of a texture with a pivot, as images and slots show pictures.

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture2d.h"

namespace engine {

struct Sprite {
    Texture2DPtr texture;
    Rect rect;                  // pixels of the texture, y from the bottom
    Vector2 pivot{0.5f, 0.5f};  // 0..1 inside rect
    float pixelsPerUnit = 100;

    // The rect is clipped to the texture; a missing texture gives an empty sprite.
    static std::shared_ptr<Sprite> Create(Texture2DPtr texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);
    // The whole texture.
    static std::shared_ptr<Sprite> FromTexture(Texture2DPtr texture, Vector2 pivot = {0.5f, 0.5f});

    // The texture rectangle in pixels (the part of the texture the sprite shows).
    Rect textureRect() const { return rect; }
    bool IsValid() const { return texture && rect.width > 0 && rect.height > 0; }
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
