/*
 * Keeps flags for pointer, press and selection, derives one state from them and tints the target
 * graphic to match. The event handlers update a flag and call ApplyState, which works the state
 * out afresh and does nothing if it is already applied. LateUpdate makes the same call each frame
 * for changes that come without an event.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

void Selectable::SetInteractable(bool value) {
    if (interactable_ == value) return;
    interactable_ = value;
    // Forgetting the press keeps the control from showing Pressed if it is switched on again while
    // the pointer is still held.
    if (!value) pointerDown_ = false;
    ApplyState(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

bool Selectable::IsVisible() const {
    return CanvasGroup::EffectiveAlpha(gameObject()) > VISIBLE_ALPHA;
}

SelectionState Selectable::currentSelectionState() const {
    // The order of the tests is the priority. Pressed needs both flags: a held pointer that slides
    // off shows Selected or Normal, and sliding back shows Pressed again, since leaving does not
    // clear pointerDown_.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Graphic* Selectable::ResolveTarget() const {
    if (auto* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::ApplyState(bool instant) {
    SelectionState s = currentSelectionState();
    // Without this exit LateUpdate would restart the fade every frame. appliedOnce_ lets the first
    // call through, because applied_ already starts as Normal.
    if (appliedOnce_ && s == applied_ && !instant) return;
    applied_ = s;
    appliedOnce_ = true;
    Graphic* g = ResolveTarget();
    if (!g || transition != Transition::ColorTint) return;
    Color c;
    switch (s) {
        case SelectionState::Normal:
            c = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::Awake() {
    ApplyState(true);
}
void Selectable::OnEnable() {
    ApplyState(true);
}

void Selectable::OnDisable() {
    // No stale hover or press survives, so OnEnable computes its state from cleared flags.
    pointerInside_ = pointerDown_ = false;
    hasSelection_ = false;
}

// The state also follows things no event reports (a canvas group turning interaction off,
// a colour block edited by a script).
void Selectable::LateUpdate() {
    // Only the normal colour is watched, and it is reapplied at once only while Normal is showing.
    // An edit to another colour appears when its state is next entered.
    bool colorsChanged = !(colors.normalColor == lastNormal_);
    lastNormal_ = colors.normalColor;
    ApplyState(colorsChanged && applied_ == SelectionState::Normal);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    ApplyState(false);
}
void Selectable::OnPointerDown(PointerEventData&) {
    // The answer outlives the release, since ClickCounts reads it later. A refused press also
    // leaves pointerDown_ unset.
    pressAccepted_ = AcceptsInput();
    if (!pressAccepted_) return;
    pointerDown_ = true;
    ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    ApplyState(false);
}
void Selectable::OnSelect() {
    hasSelection_ = true;
    ApplyState(false);
}
void Selectable::OnDeselect() {
    hasSelection_ = false;
    ApplyState(false);
}

void Selectable::Select() {
    // hasSelection_ is not touched here; it changes in OnSelect and OnDeselect. Without a current
    // event system nothing happens.
    if (auto* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

}  // namespace engine::ui
