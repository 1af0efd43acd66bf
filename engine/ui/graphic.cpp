/*
 * Gives drawn elements their tint fade, coordinate mapping and pointer hit test. CrossFadeColor
 * records a fade, TickTint moves it on, and DrawColor multiplies the result into the element's
 * colour. Hit testing goes from target pixels through the canvas to world units, then checks
 * rectangles and filters.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    for (auto* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

// A new fade starts from the tint shown now, so interrupting a running one causes no jump. A
// duration of 0 or less applies the target at once and stops a running fade.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    if (!useAlpha) target.a = tint_.a;
    if (duration <= 0) {
        tint_ = tintFrom_ = tintTo_ = target;
        tintDuration_ = 0;
        return;
    }
    tintFrom_ = tint_;
    tintTo_ = target;
    tintDuration_ = duration;
    tintElapsed_ = 0;
    tintIgnoreTimeScale_ = ignoreTimeScale;
}

void Graphic::TickTint(float dt, float unscaledDt) {
    if (tintDuration_ <= 0) return;
    tintElapsed_ += tintIgnoreTimeScale_ ? unscaledDt : dt;
    // With a duration of 0.2 and 0.05 elapsed, t is 0.25, a quarter of the way. At 1 the duration
    // is zeroed, which marks the fade as finished.
    float t = Mathf::Clamp01(tintElapsed_ / tintDuration_);
    tint_ = Color::Lerp(tintFrom_, tintTo_, t);
    if (t >= 1) tintDuration_ = 0;
}

Color Graphic::DrawColor() const {
    return color * tint_;
}

// Transforms the origin and both unit points; subtracting the origin leaves the axes with rotation
// and scale but no translation.
Matrix2D Graphic::LocalToWorld() const {
    Transform* t = transform();
    Vector3 o = t->TransformPoint({0, 0, 0});
    Vector3 ax = t->TransformPoint({1, 0, 0}) - o;
    Vector3 ay = t->TransformPoint({0, 1, 0}) - o;
    return {ax.x, ax.y, ay.x, ay.y, o.x, o.y};
}

namespace {
// Target pixels to the canvas's world units.
Vector2 ScreenToWorld(const Canvas* canvas, Vector2 screenPoint) {
    if (!canvas) return screenPoint;
    return canvas->rootCanvas()->WorldToPixels().Inverse().Apply(screenPoint);
}
bool InsideRect(const RectTransform* rt, Vector2 world) {
    return rt && rt->ContainsWorldPoint(world);
}
}  // namespace

bool Graphic::ScreenToLocal(Vector2 screenPoint, Vector2& local) const {
    Matrix2D m = LocalToWorld();
    // An element scaled to zero on an axis has no inverse; `local` is then left unwritten.
    if (std::fabs(m.Determinant()) < 1e-12f) return false;
    local = m.Inverse().Apply(ScreenToWorld(canvas(), screenPoint));
    return true;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    if (!raycastTarget || !isActiveAndEnabled()) return false;
    if (!CanvasGroup::BlocksRaycasts(gameObject())) return false;
    Vector2 world = ScreenToWorld(canvas(), screenPoint);
    if (!InsideRect(rectTransform(), world)) return false;
    // Only masks on ancestors clip, not one on this object. An enabled mask without a
    // RectTransform rejects every point.
    for (auto* t = transform()->parent(); t; t = t->parent())
        if (auto* m = t->gameObject()->GetComponent<RectMask2D>(); m && m->enabled())
            if (!InsideRect(t->gameObject()->GetComponent<RectTransform>(), world)) return false;
    for (auto& c : gameObject()->components()) {
        auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
        if (filter && c->enabled() && !filter->IsRaycastLocationValid(screenPoint)) return false;
    }
    return IsRaycastLocationValid(screenPoint);
}

}  // namespace engine::ui
