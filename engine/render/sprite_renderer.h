#pragma once
// Draws a sprite at its object's position: the sprite's rectangle of its texture, sized by
// pixelsPerUnit, placed by its pivot, tinted by `color`, with the material's blend (alpha
// blending when there is no material).

#include "engine/render/color.h"
#include "engine/render/renderer.h"
#include "engine/ui/sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    SpritePtr sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;

    void Render(Painter& painter, const Camera& camera) override;
};

}  // namespace engine
