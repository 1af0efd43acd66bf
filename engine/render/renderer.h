#pragma once
// Renderer: a component that draws its object with a material when a camera sees its layer.
// Subclasses (meshes, sprites, particles, text) implement Render with the painter, which the
// camera has already set to world space (y up).
//
// Drawing order among the renderers a camera sees: opaque queues before transparent ones,
// then sortingLayer, sortingOrder, the material's queue, farther (greater z) before nearer,
// and last the order in which they were enabled.

#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/render_math.h"

namespace engine {

class Camera;
class Painter;
class Transform;

class Renderer : public Component {
public:
    MaterialPtr sharedMaterial;
    int sortingLayer = 0;
    int sortingOrder = 0;

    // The material of this renderer alone: copied from sharedMaterial on first use so that
    // changing it leaves other renderers alone. Null when there is no material.
    Material* material();
    // Puts `m` on the renderer (shared, not copied).
    void SetMaterial(MaterialPtr m) { sharedMaterial = std::move(m); }

    void OnEnable() override;
    void OnDisable() override;
    ~Renderer() override;

    // Draws the object; the painter maps world units to the camera's pixels.
    virtual void Render(Painter& painter, const Camera& camera) = 0;

    // The 2D part of the object's local-to-world transform (its x-y plane as seen along z).
    Matrix2D LocalToWorld2D() const;
    static Matrix2D ToMatrix2D(const Transform& transform);

private:
    MaterialPtr instance_;
};

}  // namespace engine
