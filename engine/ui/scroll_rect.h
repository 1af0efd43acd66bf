#pragma once
// ScrollRect: a viewport that shows part of a larger content rectangle and moves it by drag or
// by its scroll bars. Positions are normalized: 0 the left/bottom end, 1 the right/top end.

#include "engine/core/reactive_property.h"
#include "engine/ui/event_system.h"

namespace engine::ui {

class RectTransform;
class Scrollbar;

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    Ref<RectTransform> content;
    // The visible area; this object's rectangle when empty. Content outside it is clipped.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = false;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    // Units per mouse-wheel step.
    float scrollSensitivity = 40;

    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);

    void Start() override;
    void LateUpdate() override;
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnEndDrag(PointerEventData&) override;
    void OnScroll(PointerEventData&) override;

    RectTransform* viewRect() const;

private:
    Vector2 ScrollRange() const;  // how far content can move on each axis, >= 0
    void MoveContent(Vector2 delta);
    void ClampContent();
    void SyncScrollbars();
    Vector2 dragStartContent_{};
    Vector2 dragStartPointer_{};
    Vector2 lastNotified_{-1, -1};
    bool syncing_ = false;
    bool subscribed_ = false;
};

}  // namespace engine::ui
