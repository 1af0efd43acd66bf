#pragma once
// Draws a sparkler's stick from its mesh and material, burnt from the lower end up to the
// material's "_Alpha" (a fraction of the stick's height): below it the stick is thin ash with
// an ember at the edge; from 1 on the stick is gone.

#include "engine/render/renderer.h"

namespace scenes {

class StickRenderer : public engine::Renderer {
public:
    engine::Color ashColor{0.22f, 0.2f, 0.19f, 0.9f};
    engine::Color emberColor{1.0f, 0.45f, 0.12f, 0.9f};
    float ashWidth = 0.35f;  // of the stick's width
    float emberRadius = 0.07f;

    void Render(engine::Painter& painter, const engine::Camera& camera) override;
};

}  // namespace scenes
