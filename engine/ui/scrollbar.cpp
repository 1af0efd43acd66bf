/*
 * Turns calls from code and pointer positions into one value from 0 to 1 and shows it through the
 * handle's anchors. Both routes end in Set, which drops unchanged values, so a listener that
 * writes the same value back starts no loop.
 */
#include "engine/ui/scrollbar.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

float Scrollbar::Constrain(float v) const {
    // NaN equals nothing, not even itself, so Set would take it for a change on each call.
    if (std::isnan(v)) v = 0;
    v = Mathf::Clamp01(v);
    // With 5 steps the positions are 0, 0.25, 0.5, 0.75 and 1, so 0.6 becomes round(2.4) / 4 =
    // 0.5. A count of 1 would divide by zero and is treated as continuous.
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    v = Constrain(v);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValue(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::SetSize(float s) {
    size_ = std::isnan(s) ? 0 : Mathf::Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::UpdateFromPointer(const PointerEventData& data) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !AcceptsInput()) return;
    Vector2 local = rt->ScreenToLocal(data.position);
    Rect r = rt->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    float length = horizontal ? r.width : r.height;
    float handle = length * size_;
    float travel = length - handle;
    // A handle that fills the track has no room to move; the value stays as it is.
    if (travel <= 0) return;
    // On a track of 200 with size 0.2 the handle is 40 and its travel 160, so a pointer 100 along
    // gives (100 - 20) / 160 = 0.5.
    float along = horizontal ? local.x - r.x : local.y - r.y;
    // The handle's centre follows the pointer.
    float t = Mathf::Clamp01((along - handle / 2) / travel);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetValue(t);
}

void Scrollbar::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    UpdateFromPointer(data);
}
void Scrollbar::OnBeginDrag(PointerEventData& data) {
    UpdateFromPointer(data);
}
void Scrollbar::OnDrag(PointerEventData& data) {
    UpdateFromPointer(data);
}

void Scrollbar::UpdateVisuals() {
    auto* handle = handleRect.get();
    if (!handle) return;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // The start covers only the part the handle leaves free: value 1 with size 0.2 starts at 0.8
    // and ends exactly at 1.
    float start = (reverse ? 1 - value_ : value_) * (1 - size_);
    Vector2 mn{0, 0}, mx{1, 1};
    if (direction == Direction::LeftToRight || direction == Direction::RightToLeft) {
        mn.x = start;
        mx.x = start + size_;
    } else {
        mn.y = start;
        mx.y = start + size_;
    }
    handle->anchorMin = mn;
    handle->anchorMax = mx;
}

void Scrollbar::LateUpdate() {
    Selectable::LateUpdate();
    // Direction and handleRect are public fields that can change without a call here, so the
    // anchors are written again each frame.
    UpdateVisuals();
}

}  // namespace engine::ui
