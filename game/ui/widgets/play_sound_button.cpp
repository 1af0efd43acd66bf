#include "game/ui/widgets/play_sound_button.h"

#include "engine/core/audio.h"
#include "engine/ui/button.h"
#include "game/services/audio_manager.h"

namespace game {

void PlaySoundButton::Start() {
    auto* button = GetComponent<engine::ui::Button>();
    if (!button) return;
    button->onClick.Subscribe(
        [this] {
            if (auto* audio = AudioManager::Instance()) audio->PlaySound(PlaySoundSource.get());
        },
        this);
}

}  // namespace game
