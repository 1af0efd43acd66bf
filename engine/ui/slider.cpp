/*
 * Holds a value within a range and converts between it, a fraction from 0 to 1 and the pointer's
 * place on the track. A pointer position becomes a fraction, SetNormalizedValue turns that into a
 * value, and Set constrains it, stores it, updates the visuals and then notifies. Fill and handle
 * are placed by anchors, which are fractions too, so drawing needs no track length.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

float Slider::Constrain(float v) const {
    // minValue may be the larger one. The limits are sorted for clamping only; the interpolation
    // elsewhere keeps the given order, so such a slider counts down.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = Constrain(v);
    // The comparison follows the rounding, so a drag from 3.6 to 4.2 with whole numbers stays at 4
    // and raises no second event.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // Equal limits leave no span to divide by, so the slider shows its start.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::SetNormalizedValue(float t) {
    // A range of 10 to 20 at 0.25 gives 12.5, which Set rounds to 13 when only whole numbers are
    // allowed.
    SetValue(Mathf::Lerp(minValue, maxValue, t));
}

void Slider::UpdateFromPointer(const PointerEventData& data) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !AcceptsInput()) return;
    Vector2 local = rt->ScreenToLocal(data.position);
    Rect r = rt->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    // A local x of 50 on a track 200 wide starting at -100 gives 150 / 200 = 0.75, or 0.25 once
    // reversed below. A track without length gives 0 instead of a division by zero.
    float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                         : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    t = Mathf::Clamp01(t);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    UpdateFromPointer(data);
}
void Slider::OnBeginDrag(PointerEventData& data) {
    UpdateFromPointer(data);
}
void Slider::OnDrag(PointerEventData& data) {
    UpdateFromPointer(data);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    auto setAxis = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (auto* fill = fillRect.get()) {
        // At 0.3 the fill covers 0 to 0.3 of the track, or 0.7 to 1 when reversed; across the
        // track it spans the full parent.
        Vector2 mn{0, 0}, mx{1, 1};
        if (reverse)
            setAxis(mn, 1 - t);
        else
            setAxis(mx, t);
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (auto* handle = handleRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        float at = reverse ? 1 - t : t;
        // Both anchors meet at one point along the track, so the handle's length there comes from
        // its own sizeDelta and only its place changes.
        setAxis(mn, at);
        setAxis(mx, at);
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    // The limits and direction are public fields that can change without a call to Set, so the
    // visuals are refreshed each frame.
    UpdateVisuals();
}

}  // namespace engine::ui
