/*
 * Forwards its button's click to the game instance, which switches the sound; without a game
 * instance the click does nothing.
 */
#include "game/ui/widgets/button_sound.h"

#include "engine/ui/button.h"
#include "game/services/game_instance.h"

namespace game {

void ButtonSound::Start() {
    if (auto* button = GetComponent<engine::ui::Button>())
        button->onClick.Subscribe([this] { SelectTag(); }, this);
}

void ButtonSound::SelectTag() {
    if (auto* gi = GameInstance::Instance()) gi->SwitchActiveSound();
}

}  // namespace game
