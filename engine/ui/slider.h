#pragma once
// Slider: a value between min and max set by pressing or dragging along the control's long
// side, shown by a fill and a handle.

#include "engine/core/reactive_property.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    // The fill grows from the start side; the handle sits at the value. Both optional.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0..1 between min and max.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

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
};

}  // namespace engine::ui
