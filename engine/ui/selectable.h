#pragma once
// Selectable: the shared behaviour of controls a player presses: interactable flag, pointer
// state (normal, highlighted, pressed, disabled) and the colour-tint transition on its target
// graphic.

#include "engine/core/object.h"
#include "engine/render/color.h"
#include "engine/ui/event_system.h"

namespace engine::ui {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic tinted by state; the Graphic on this object when left empty.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    // Interactable and not blocked by a canvas group above.
    bool IsInteractable() const;
    // Seen at all: the canvas groups above leave it more than VISIBLE_ALPHA of opacity.
    bool IsVisible() const;
    // Takes a player's pointer and keys: interactable and visible. A control faded out with
    // its panel takes nothing, though code may still press it.
    bool AcceptsInput() const { return IsInteractable() && IsVisible(); }
    static constexpr float VISIBLE_ALPHA = 0.01f;

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;

    // Makes this the event system's selected object.
    void Select();

protected:
    // A click counts when its press found the control taking input: a control that came into
    // view between press and release (the interface fading back in) stays unclicked.
    bool ClickCounts() const { return pressAccepted_ && AcceptsInput(); }
    // Applies the colour of the current state, at once or faded.
    void ApplyState(bool instant);
    Graphic* ResolveTarget() const;
    bool hasSelection_ = false;

private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool pressAccepted_ = false;
    SelectionState applied_ = SelectionState::Normal;
    bool appliedOnce_ = false;
    Color lastNormal_ = Color::White();
};

}  // namespace engine::ui
