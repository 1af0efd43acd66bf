#pragma once
// Button: a Selectable that reports a click (press and release on it while interactable).

#include "engine/core/reactive_property.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    // Return or Enter on the selected button presses it.
    void OnSubmit() override;
    // Clicks from code, as a test or a keyboard shortcut does; ignored when not interactable.
    void Press();
};

}  // namespace engine::ui
