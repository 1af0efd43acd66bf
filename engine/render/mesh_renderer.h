#pragma once
// Draws the MeshFilter's mesh of its object with its material: the material's "_Color" and
// "_MainTex" (with offset and scale) over the vertex colours, and for "Standard" materials
// "_DetailAlbedoMap" multiplied on top with its own offset and scale.

#include "engine/render/renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    void Render(Painter& painter, const Camera& camera) override;
};

}  // namespace engine
