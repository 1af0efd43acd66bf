#pragma once
// Scene dressing of the room drawn with the painter: shapes in the object's space, faded by the
// material's "_Alpha" when asked to (the candle appears and goes that way).

#include <vector>

#include "engine/render/color.h"
#include "engine/render/renderer.h"

namespace scenes {

struct PropShape {
    enum class Kind { Rect, RoundedRect, Circle, Glow } kind = Kind::Rect;
    engine::Rect
        rect;  // Rect / RoundedRect; for circles and glows x, y is the centre, width the radius
    engine::Color color = engine::Color::White();
    float radius = 0;
    engine::BlendMode blend = engine::BlendMode::Alpha;
};

class PropRenderer : public engine::Renderer {
public:
    std::vector<PropShape> shapes;
    // Multiply every colour's alpha by the material's "_Alpha".
    bool fadeWithAlpha = false;
    // Draw only while the material's "_Alpha" is below 1 (a sparkler's stick: 1 and above is gone).
    bool hideWhenGone = false;

    void Render(engine::Painter& painter, const engine::Camera& camera) override;
};

}  // namespace scenes
