#pragma once
// Scrollbar: a position 0..1 along a track with a handle whose length is `size`; optionally in
// steps. ScrollRect drives it, or it drives a ScrollRect.

#include "engine/core/reactive_property.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class RectTransform;

class Scrollbar : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    // The moving handle; it spans `size` of the track's length.
    Ref<RectTransform> handleRect;
    // 0 or 1: continuous; 2 or more: the value snaps to that many positions.
    int numberOfSteps = 0;

    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);

    void OnPointerDown(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void LateUpdate() override;

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    void UpdateFromPointer(const PointerEventData& data);
    void UpdateVisuals();
    float value_ = 0;
    float size_ = 0.2f;
    Vector2 dragOffset_{};
};

}  // namespace engine::ui
