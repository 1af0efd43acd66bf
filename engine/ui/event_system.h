#pragma once
// EventSystem: routes the world's pointer (mouse and touches) to the topmost interface element
// under it each frame, and typed text to the focused control.
//
// Elements opt in by implementing the handler interfaces below on a component; an event goes
// to the nearest object from the hit graphic upwards that has a handler for it.

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/clipboard.h"

namespace engine::ui {

class Graphic;

struct PointerEventData {
    int pointerId = -1;  // -1 the mouse's primary button, touches their finger id
    Vector2 position;    // target pixels, y up
    Vector2 delta;
    Vector2 pressPosition;
    Ref<GameObject> pointerEnter;     // the object under the pointer (the hit graphic's object)
    Ref<GameObject> pointerPress;     // the object that received the press
    Ref<GameObject> pointerDrag;      // the object that received the drag start
    Ref<GameObject> rawPointerPress;  // the hit object at press time
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0;
    bool used = false;
    void Use() { used = true; }
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};
// Focus: the selected object receives typed text each frame (input fields).
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
struct IUpdateSelectedHandler {
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected() = 0;
};
// Return or Enter with no input field focused, on the control the player pressed last.
struct ISubmitHandler {
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit() = 0;
};

class EventSystem : public Component {
public:
    // Pointer movement in pixels before a press turns into a drag.
    float pixelDragThreshold = 10;

    // The event system of the current world (the first active one), or null.
    static EventSystem* current();

    // The topmost graphic under a point of the screen (target pixels, y up), or null.
    Graphic* RaycastTopmost(Vector2 screenPoint) const;
    // Every hit graphic, topmost first.
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
    // True when the pointer (or the touch with this finger) is over an interface element that
    // takes hits; game code checks it so a tap on a button does not also act on the scene.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);

    // Where pasted text comes from (the platform's clipboard); null disables paste. Shared, so
    // it stays valid whatever the platform does with its own.
    IClipboard* clipboard() const { return clipboard_.get(); }
    void SetClipboard(std::shared_ptr<IClipboard> clipboard) { clipboard_ = std::move(clipboard); }

    // Reads the latched input and dispatches this frame's events. The UI pass calls it after
    // input is latched; tests may call it directly.
    void Process();

    // Walks up from `object` to the first one with a component of handler type H.
    template <class H>
    static GameObject* GetEventHandler(GameObject* object);
    template <class H, class F>
    static GameObject* Execute(GameObject* object, F&& call);

    void OnDisable() override;

private:
    struct PointerState {
        PointerEventData data;
        bool down = false;
    };
    void ProcessPointer(PointerState& state, Vector2 position, bool pressed, bool released);
    void HandleEnterExit(PointerEventData& data, GameObject* hit);
    void HandlePress(PointerEventData& data, GameObject* hit);
    void HandleRelease(PointerEventData& data, GameObject* hit);
    void HandleDrag(PointerEventData& data);
    PointerState& StateFor(int pointerId);

    std::vector<PointerState> pointers_;
    Ref<GameObject> selected_;
    Ref<GameObject> submitTarget_;  // the button pressed last: Return presses it again
    std::shared_ptr<IClipboard> clipboard_;
};

template <class H>
GameObject* EventSystem::GetEventHandler(GameObject* object) {
    for (auto* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}

template <class H, class F>
GameObject* EventSystem::Execute(GameObject* object, F&& call) {
    GameObject* target = GetEventHandler<H>(object);
    if (!target) return nullptr;
    Ref<GameObject> guard(target);
    for (auto* h : target->GetComponents<H>()) {
        auto* c = dynamic_cast<Component*>(h);
        if (!guard || (c && !c->isActiveAndEnabled())) continue;
        call(*h);
    }
    return target;
}

}  // namespace engine::ui
