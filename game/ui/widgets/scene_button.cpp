/*
 * Sets the time scale back to 1 and then asks the fader for the scene; without a fader the speed
 * is still reset but no scene change is requested.
 */
#include "game/ui/widgets/scene_button.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/services/fade_manager.h"

namespace game {

void SceneButton::Start() {
    Button_ = GetComponent<engine::ui::Button>();
}

void SceneButton::OnClickSceneButton() {
    world().time().timeScale = 1;
    if (auto* fader = FadeManager::Instance()) fader->StartFadeIn(SceneName, SceneTime);
}

void SceneButton::OnClickSceneButtonDisconnect() {
    world().time().timeScale = 1;
    if (auto* fader = FadeManager::Instance()) fader->StartFadeInDisconnect(SceneName);
}

}  // namespace game
