/*
 * Chooses the sound at click time, not at Start: its own source if set, else the audio manager's
 * click sound; with neither, or without the manager, the click is silent.
 */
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
            auto* audio = AudioManager::Instance();
            if (!audio) return;
            const engine::AudioSource* source =
                PlaySoundSource ? PlaySoundSource.get() : audio->ClickSound.get();
            if (source) audio->PlaySound(source);
        },
        this);
}

}  // namespace game
