/*
 * Works out an element's rectangle from its parent's rectangle, and its Transform position from
 * the anchors plus an offset. Sizes are not stored: rect() climbs the parents on each call up to a
 * root whose size was set from outside, so a parent's new size shows in its children at once,
 * while positions change when UpdateLayout runs. lastWritten_ and written_ remember what layout
 * last stored in the Transform, so a later difference counts as an outside move and is added to
 * anchored_.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/ui_parts.h"

namespace engine::ui {

RectTransform* RectTransform::parentRect() const {
    if (isRoot_) return nullptr;
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? detail::PartsOf(p->gameObject()).rectTransform : nullptr;
}

Vector2 RectTransform::ParentSize() const {
    auto* p = parentRect();
    // With no parent rectangle the anchors span nothing, and sizeDelta alone gives the size.
    if (!p) return {};
    Rect r = p->rect();
    return {r.width, r.height};
}

Vector2 RectTransform::ParentPivotOffset() const {
    auto* p = parentRect();
    if (!p) return {};
    Rect r = p->rect();
    return {r.x, r.y};
}

Vector2 RectTransform::AnchorReference() const {
    Vector2 size = ParentSize();
    Vector2 origin = ParentPivotOffset();
    // The pivot picks a point between the two anchors. Anchors 0 and 1 with pivot 0.5 give 0.5; in
    // a parent 200 wide whose left edge is at -100 that is -100 + 0.5 * 200 = 0.
    Vector2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
              anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    return {origin.x + a.x * size.x, origin.y + a.y * size.y};
}

void RectTransform::AbsorbTransformMove() const {
    // Until layout has written once there is no baseline to measure a move against.
    if (!written_ || !transform()) return;
    Vector2 local = transform()->localPosition.xy();
    if (local == lastWritten_) return;
    // Someone moved the Transform directly (a tween, a script): keep that move.
    anchored_ += local - lastWritten_;
    // Moving the baseline along keeps the same move from being added again on the next call.
    lastWritten_ = local;
}

Vector2 RectTransform::anchoredPosition() const {
    AbsorbTransformMove();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    anchored_ = p;
    written_ = false;  // the Transform's current value is not a move to keep
    UpdateLayout();
}

Rect RectTransform::rect() const {
    Vector2 size;
    if (isRoot_) {
        size = rootSize_;
    } else {
        Vector2 ps = ParentSize();
        size = {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
                (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
    }
    // The pivot is the origin: 100 wide with pivot 0.5 starts at x = -50.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::offsetMin() const {
    Rect r = rect();
    Vector2 ps = ParentSize();
    // Lower-left corner relative to the anchorMin point.
    Vector2 ref = anchoredPosition();
    // anchoredPosition is measured from the pivot's point between the anchors, so this adds the
    // way there from anchorMin. With a parent 200 wide, anchors 0 and 1, pivot 0.5, sizeDelta.x
    // -20 and position 0, the result is 0 + 100 - 90 = 10.
    Vector2 anchorSpanPivot{(anchorMax.x - anchorMin.x) * pivot.x * ps.x,
                            (anchorMax.y - anchorMin.y) * pivot.y * ps.y};
    return {ref.x + anchorSpanPivot.x + r.x, ref.y + anchorSpanPivot.y + r.y};
}

Vector2 RectTransform::offsetMax() const {
    Vector2 mn = offsetMin();
    Vector2 ps = ParentSize();
    Rect r = rect();
    Vector2 span{(anchorMax.x - anchorMin.x) * ps.x, (anchorMax.y - anchorMin.y) * ps.y};
    // The same example gives 10 + 180 - 200 = -10, an inset of 10 on the right.
    return {mn.x + r.width - span.x, mn.y + r.height - span.y};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // The opposite offset has to be read before sizeDelta changes, because it is computed from
    // sizeDelta; it then stays fixed while this edge moves.
    Vector2 mx = offsetMax();
    Vector2 mn = v;
    sizeDelta = mx - mn;
    SetAnchoredPosition({mn.x + sizeDelta.x * pivot.x, mn.y + sizeDelta.y * pivot.y});
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 mn = offsetMin();
    sizeDelta = v - mn;
    SetAnchoredPosition({mn.x + sizeDelta.x * pivot.x, mn.y + sizeDelta.y * pivot.y});
}

// Solves rect() for sizeDelta: in a parent 200 wide, anchors 0.25 and 0.75 span 100, so a size of
// 150 stores 50. The position is left alone, so the rectangle grows or shrinks around its pivot.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vector2 ps = ParentSize();
    if (axis == 0)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * ps.x;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * ps.y;
}

void RectTransform::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    SetAnchoredPosition({0, 0});
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    if (transform())
        for (auto& p : c) p = transform()->TransformPoint(p);
    return c;
}

Rect RectTransform::WorldRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsWorldPoint(Vector2 world) const {
    if (!transform()) return false;
    // The point is brought into local space, where the rectangle is upright even if the element is
    // rotated. The edges count as inside.
    Vector3 local = transform()->InverseTransformPoint(Vector3{world.x, world.y, 0});
    Rect r = rect();
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) const {
    Vector2 world = screenPoint;
    // The nearest canvas at or above this object leads to the root canvas, whose pixel mapping is
    // inverted. With no canvas the screen point is used as a world point.
    for (auto* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) {
            world = c->rootCanvas()->WorldToPixels().Inverse().Apply(screenPoint);
            break;
        }
    Vector3 local = transform()->InverseTransformPoint(Vector3{world.x, world.y, 0});
    return {local.x, local.y};
}

void RectTransform::UpdateLayout() {
    if (!transform()) return;
    // This comes before the write below, which would otherwise erase a move made since the last
    // layout.
    AbsorbTransformMove();
    if (isRoot_) return;  // the canvas places its root itself
    Vector2 local = AnchorReference() + anchored_;
    transform()->localPosition.x = local.x;
    transform()->localPosition.y = local.y;
    lastWritten_ = local;
    written_ = true;
}

void RectTransform::SetRootRect(Vector2 size) {
    isRoot_ = true;
    rootSize_ = size;
}

GameObject* CreateElement(GameObject* parent, const std::string& name, Vector2 size,
                          Vector2 position) {
    GameObject* go = parent->world().CreateGameObject(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // The size is set first because SetAnchoredPosition lays the element out at once. The default
    // anchors meet at the parent's centre, so sizeDelta is the full size.
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return go;
}

}  // namespace engine::ui
