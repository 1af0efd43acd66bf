#pragma once
// OnMouseOverOnlyView: a view that fades in while the pointer is over it and out when it leaves.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"

namespace engine::ui {
class CanvasGroup;
class EventTrigger;
}  // namespace engine::ui

namespace game {

class OnMouseOverOnlyView : public engine::Component {
public:
    engine::Ref<engine::ui::EventTrigger> EventTrigger_;
    engine::Ref<engine::ui::CanvasGroup> canvasGroup_;
    float fadeTime_ = 0.3f;

    void Start() override;

private:
    void FadeTo(float alpha);
    engine::TweenHandle fade_;
};

}  // namespace game
