/*
 * Passes the slider's value to the game instance and follows the instance's volume in return.
 */
#include "game/ui/widgets/slider_sound.h"

#include "engine/core/game_object.h"
#include "engine/ui/slider.h"
#include "game/services/game_instance.h"

namespace game {

void SliderSound::Start() {
    gameObject()->SetActive(false);
    auto* gi = GameInstance::Instance();
    if (!gi) return;
    gi->CurrentVolume.Subscribe(
        [this](float volume) {
            // Set without notifying, so that following the volume is not reported as a move of the
            // slider.
            if (Slider_) Slider_->SetValueWithoutNotify(volume);
        },
        this);
}

void SliderSound::OnChangeValue() {
    auto* gi = GameInstance::Instance();
    if (gi && Slider_) gi->SetActiveSound(Slider_->value());
}

}  // namespace game
