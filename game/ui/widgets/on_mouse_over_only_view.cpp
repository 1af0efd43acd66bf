/*
 * Drives a canvas group's opacity from pointer events: Start registers the enter and exit handlers
 * and makes the group transparent, and the handlers call FadeTo with 1 or 0.
 */
#include "game/ui/widgets/on_mouse_over_only_view.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_trigger.h"

namespace game {

void OnMouseOverOnlyView::Start() {
    EventTrigger_ = GetComponent<engine::ui::EventTrigger>();
    if (!EventTrigger_) {
        engine::Log::Warning("OnMouseOverOnlyView needs a pointer-event trigger on " +
                             gameObject()->name);
        // Leaves before the alpha is set to 0, so without a trigger the view stays as visible as
        // it was.
        return;
    }
    EventTrigger_->Add(engine::ui::EventTriggerType::PointerEnter,
                       [this](engine::ui::PointerEventData&) { FadeTo(1); });
    EventTrigger_->Add(engine::ui::EventTriggerType::PointerExit,
                       [this](engine::ui::PointerEventData&) { FadeTo(0); });
    if (auto* g = canvasGroup_.get()) g->SetAlpha(0);
}

void OnMouseOverOnlyView::FadeTo(float alpha) {
    engine::Ref<engine::ui::CanvasGroup> group = canvasGroup_;
    if (!group) return;
    // The running fade is ended first; otherwise a quick enter and exit would leave two fades
    // writing opposite alphas.
    fade_.Kill();
    fade_ = engine::ui::CanvasGroup::Fade(group, alpha, fadeTime_, gameObject());
}

}  // namespace game
