/*
 * Looks up its button once, then sets on each frame whether it can be pressed; without a game
 * instance it cannot.
 */
#include "game/ui/widgets/button_start.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/services/game_instance.h"

namespace game {

void ButtonStart::Start() {
    buttonStart_ = GetComponent<engine::ui::Button>();
    if (!buttonStart_) world().Destroy(this);
}

void ButtonStart::Update() {
    auto* button = buttonStart_.get();
    if (!button) return;
    auto* gi = GameInstance::Instance();
    button->SetInteractable(gi && !gi->JoinRoomName.empty());
}

}  // namespace game
