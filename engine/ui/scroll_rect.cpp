/*
 * Scrolls a content rectangle behind a viewport by changing the content's anchored position,
 * whether the move comes from a drag, the wheel, a scroll bar or code. Bounds are measured afresh
 * in the viewport's local units, so they can be compared with its rect. LateUpdate clamps and
 * updates the bars once more, then raises onValueChanged if the normalized position has changed,
 * so several moves in one frame give a single event.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scrollbar.h"

namespace engine::ui {
namespace {

// The content's rectangle in the viewport's local units.
Rect ContentBounds(RectTransform* content, RectTransform* view) {
    // Going through world space takes the content's own scale and rotation into account; a rotated
    // content yields its upright bounds.
    auto corners = content->GetWorldCorners();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& c : corners) {
        Vector3 p = view->transform()->InverseTransformPoint(c);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (auto* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

Vector2 ScrollRect::ScrollRange() const {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return {};
    Rect cb = ContentBounds(c, v), vb = v->rect();
    return {std::max(0.0f, cb.width - vb.width), std::max(0.0f, cb.height - vb.height)};
}

Vector2 ScrollRect::normalizedPosition() const {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return {};
    Rect cb = ContentBounds(c, v), vb = v->rect();
    Vector2 range = ScrollRange();
    // The value grows as the content moves left or down. A view starting at -100 and 200 wide,
    // over content starting at -250 and 500 wide, has a range of 300 and gives (-100 + 250) / 300
    // = 0.5. With nothing to scroll the result is left (0) and top (1), where ClampContent rests
    // small content.
    return {range.x > 0 ? Mathf::Clamp01((vb.x - cb.x) / range.x) : 0,
            range.y > 0 ? Mathf::Clamp01((vb.y - cb.y) / range.y) : 1};
}

void ScrollRect::MoveContent(Vector2 delta) {
    auto* c = content.get();
    if (!c || (delta.x == 0 && delta.y == 0)) return;
    // SetAnchoredPosition lays the content out at once, so bounds measured right afterwards
    // already include this move.
    c->SetAnchoredPosition(c->anchoredPosition() + delta);
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return;
    Rect cb = ContentBounds(c, v), vb = v->rect();
    Vector2 range = ScrollRange();
    Vector2 delta{};
    // Reverses normalizedPosition: 0.5 with a view edge at -100 and a range of 300 puts the
    // content's edge at -250. An axis that is switched off stays where it is.
    if (horizontal) delta.x = (vb.x - Mathf::Clamp01(p.x) * range.x) - cb.x;
    if (vertical) delta.y = (vb.y - Mathf::Clamp01(p.y) * range.y) - cb.y;
    MoveContent(delta);
    SyncScrollbars();
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
    SetNormalizedPosition({x, normalizedPosition().y});
}
void ScrollRect::SetVerticalNormalizedPosition(float y) {
    SetNormalizedPosition({normalizedPosition().x, y});
}

void ScrollRect::ClampContent() {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return;
    Rect cb = ContentBounds(c, v), vb = v->rect();
    Vector2 delta{};
    // Content smaller than the view rests at the left and top edges.
    if (cb.width <= vb.width)
        delta.x = vb.x - cb.x;
    else
        delta.x = std::clamp(cb.x, vb.xMax() - cb.width, vb.x) - cb.x;
    // Taller content may move only while it still covers the view. For a view from -100 to 100 and
    // content 500 high, its bottom edge stays between -400 and -100. This branch split also keeps
    // the lower limit below the upper one, as std::clamp requires.
    if (cb.height <= vb.height)
        delta.y = vb.yMax() - cb.yMax();
    else
        delta.y = std::clamp(cb.y, vb.yMax() - cb.height, vb.y) - cb.y;
    // The tolerance keeps tiny rounding differences from moving the content every frame.
    if (std::fabs(delta.x) > 1e-4f || std::fabs(delta.y) > 1e-4f) MoveContent(delta);
}

void ScrollRect::SyncScrollbars() {
    // SetValue below raises the bars' change events, which lead back to the handlers from Start.
    // The flag makes those ignore it; otherwise a bar with steps would pull the content to its
    // rounded position.
    if (syncing_) return;
    syncing_ = true;
    auto* c = content.get();
    auto* v = viewRect();
    if (c && v) {
        Rect cb = ContentBounds(c, v), vb = v->rect();
        Vector2 n = normalizedPosition();
        if (auto* h = horizontalScrollbar.get()) {
            // The handle shows the visible share: a view of 200 over content of 500 gives 0.4.
            // Content without width fills the track.
            h->SetSize(cb.width > 0 ? std::min(1.0f, vb.width / cb.width) : 1);
            h->SetValue(n.x);
        }
        if (auto* s = verticalScrollbar.get()) {
            s->SetSize(cb.height > 0 ? std::min(1.0f, vb.height / cb.height) : 1);
            s->SetValue(n.y);
        }
    }
    syncing_ = false;
}

// The bars are looked up here once for their events, so a bar assigned later is kept in step by
// SyncScrollbars but does not scroll the content.
void ScrollRect::Start() {
    // A scroll bar moved by the player (or by code) scrolls the content.
    if (auto* h = horizontalScrollbar.get())
        h->onValueChanged.Subscribe(
            [this](float x) {
                if (!syncing_) SetHorizontalNormalizedPosition(x);
            },
            this);
    if (auto* s = verticalScrollbar.get())
        s->onValueChanged.Subscribe(
            [this](float y) {
                if (!syncing_) SetVerticalNormalizedPosition(y);
            },
            this);
}

void ScrollRect::LateUpdate() {
    ClampContent();
    SyncScrollbars();
    Vector2 n = normalizedPosition();
    // lastNotified_ starts at -1, which no clamped position equals, so the first pass notifies. It
    // is stored before the call, so a handler that scrolls again is reported on the next pass.
    if (!(n == lastNotified_)) {
        lastNotified_ = n;
        onValueChanged.Invoke(n);
    }
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return;
    dragStartContent_ = c->anchoredPosition();
    // From the press point, so the content stays under the finger through the drag threshold.
    dragStartPointer_ = v->ScreenToLocal(data.pressPosition);
}

void ScrollRect::OnDrag(PointerEventData& data) {
    auto* c = content.get();
    auto* v = viewRect();
    if (!c || !v) return;
    // The whole way since the press is applied to the starting position, not a step per event.
    // Overshoot past an end is therefore not added up, and the content follows again once the
    // pointer is back in range.
    Vector2 moved = v->ScreenToLocal(data.position) - dragStartPointer_;
    Vector2 target = dragStartContent_;
    if (horizontal) target.x += moved.x;
    if (vertical) target.y += moved.y;
    c->SetAnchoredPosition(target);
    ClampContent();
    SyncScrollbars();
}

void ScrollRect::OnEndDrag(PointerEventData&) {}

void ScrollRect::OnScroll(PointerEventData& data) {
    Vector2 d = data.delta * scrollSensitivity;
    // A positive vertical delta lowers the content and so moves the view towards the top: a delta
    // of 1 at sensitivity 40 shifts it by -40.
    MoveContent({horizontal ? d.x : 0, vertical ? -d.y : 0});
    ClampContent();
    SyncScrollbars();
}

}  // namespace engine::ui
