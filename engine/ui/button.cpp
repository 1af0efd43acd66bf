/*
 * Turns pointer clicks, submits and calls from code into one onClick event, each behind its own
 * input check and the active-and-enabled test.
 */
#include "engine/ui/button.h"

namespace engine::ui {

void Button::OnPointerClick(PointerEventData& data) {
    if (!ClickCounts() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::OnSubmit() {
    if (!AcceptsInput() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::Press() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

}  // namespace engine::ui
