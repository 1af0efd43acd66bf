/*
 * Registers cameras with the render system and converts points between world, viewport and screen
 * space. The conversions build on each other: TargetSize gives the pixels, pixelRect the clipped
 * viewport, aspect its shape, and the viewport functions scale orthographicSize by that. Nothing
 * is cached, so a change to rect, targetTexture or the transform shows in the next call.
 */
#include "engine/render/camera.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"

namespace engine {

void Camera::OnEnable() {
    RenderSystem::Install(world()).AddCamera(this);
}

void Camera::OnDisable() {
    if (auto* rs = RenderSystem::Of(world())) rs->RemoveCamera(this);
}

Camera::~Camera() {
    if (!gameObject()) return;
    if (auto* rs = RenderSystem::Of(world())) rs->RemoveCamera(this);
}

void Camera::Render() {
    RenderSystem::Install(world()).RenderCamera(*this);
}

Camera* Camera::main() {
    RenderSystem* rs = RenderSystem::Current();
    if (!rs) return nullptr;
    // When several cameras carry the tag, the first in the render system's list wins.
    for (Camera* c : rs->Cameras())
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->Cameras() : std::vector<Camera*>{};
}

Vector2Int Camera::TargetSize() const {
    // A target texture takes precedence over the screen; the default size serves when the world
    // has no render system.
    if (targetTexture) return {targetTexture->width(), targetTexture->height()};
    if (auto* rs = RenderSystem::Of(world())) return {rs->ScreenWidth(), rs->ScreenHeight()};
    return {RenderSystem::DEFAULT_WIDTH, RenderSystem::DEFAULT_HEIGHT};
}

int Camera::pixelWidth() const {
    return static_cast<int>(pixelRect().width);
}
int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height);
}

Rect Camera::pixelRect() const {
    Vector2Int size = TargetSize();
    float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    // The viewport is clipped to the target, as the picture would be.
    float x0 = Mathf::Clamp01(rect.x) * w, y0 = Mathf::Clamp01(rect.y) * h;
    // The edges are clamped, not the width, so the part outside the target is cut off. On a target
    // 800 wide, x 0.5 with width 1 runs from 400 to 800 and gives 400 pixels.
    float x1 = Mathf::Clamp01(rect.x + rect.width) * w,
          y1 = Mathf::Clamp01(rect.y + rect.height) * h;
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix2D Camera::WorldToPixels() const {
    Rect px = pixelRect();
    Vector2Int size = TargetSize();
    Vector3 eye = transform()->position();
    // The painter counts y downwards, so the viewport's top edge becomes its offset. For the lower
    // half of a target 600 high, yMax is 300 and the painter's rectangle starts at 600 - 300 =
    // 300.
    return Painter::OrthographicToPixels({eye.x, eye.y}, orthographicSize,
                                         {px.x, size.y - px.yMax(), px.width, px.height});
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 eye = transform()->position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    // The eye maps to 0.5, 0.5. With orthographicSize 5 and aspect 2, halfW is 10, so a point 5
    // units to the right lands at 0.5 + 5 / 20 = 0.75.
    return {0.5f + (world.x - eye.x) / (2 * halfW), 0.5f + (world.y - eye.y) / (2 * halfH),
            world.z - eye.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 eye = transform()->position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {eye.x + (viewport.x - 0.5f) * 2 * halfW, eye.y + (viewport.y - 0.5f) * 2 * halfH,
            eye.z + viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Rect px = pixelRect();
    Vector3 v = WorldToViewportPoint(world);
    return {px.x + v.x * px.width, px.y + v.y * px.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect px = pixelRect();
    // An empty viewport has no width to divide by, so the point is taken as its centre.
    float vx = px.width > 0 ? (screen.x - px.x) / px.width : 0.5f;
    float vy = px.height > 0 ? (screen.y - px.y) / px.height : 0.5f;
    return ViewportToWorldPoint({vx, vy, screen.z});
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // The projection is orthographic, so all rays run parallel along +z and differ only in origin.
    // With the camera at z -10 and a near plane of 0.3, the origin lies at z -9.7.
    return {origin, {0, 0, 1}};
}

}  // namespace engine
