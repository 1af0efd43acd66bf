/*
 * Keeps a renderer listed with its world's render system while it is enabled, gives it a private
 * material on demand, and flattens its transform to 2D for drawing.
 */
#include "engine/render/renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

Material* Renderer::material() {
    if (!sharedMaterial) return nullptr;
    // Assigning another sharedMaterial makes the two pointers differ again, so the next call makes
    // a fresh copy; otherwise the existing copy is returned.
    if (instance_ != sharedMaterial) {
        instance_ = std::make_shared<Material>(*sharedMaterial);
        instance_->name = sharedMaterial->name + " (Instance)";
        sharedMaterial = instance_;
    }
    return instance_.get();
}

void Renderer::OnEnable() {
    RenderSystem::Install(world()).AddRenderer(this);
}

void Renderer::OnDisable() {
    // Of, unlike Install, does not create a render system just to leave it.
    if (auto* rs = RenderSystem::Of(world())) rs->RemoveRenderer(this);
}

Renderer::~Renderer() {
    if (!gameObject()) return;
    if (auto* rs = RenderSystem::Of(world())) rs->RemoveRenderer(this);
}

Matrix2D Renderer::ToMatrix2D(const Transform& t) {
    // The x-y plane of the object's space as an orthographic camera sees it.
    Vector3 o = t.TransformPoint({0, 0, 0});
    Vector3 ex = t.TransformPoint({1, 0, 0}) - o;
    Vector3 ey = t.TransformPoint({0, 1, 0}) - o;
    // An unrotated object at (5, 2) with scale 2 and no parent gives {2, 0, 0, 2, 5, 2}: the
    // images of the two axes, then the origin.
    return {ex.x, ex.y, ey.x, ey.y, o.x, o.y};
}

Matrix2D Renderer::LocalToWorld2D() const {
    return ToMatrix2D(*transform());
}

}  // namespace engine
