/*
 * Keeps the volume setting and the mixer level in step: the setting passes through the easing
 * curve and is then spread over -80 to 0 dB. The on/off switch decides by the mixer's level, not
 * by the setting.
 */
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"

namespace game {
namespace {

constexpr float kSilentDecibels = -80;

}  // namespace

engine::AudioMixer& GameInstance::Mixer() const {
    return audioMixer ? *audioMixer : world().audio().Master();
}

void GameInstance::SetMixerLevel(float decibels) {
    if (!Mixer().SetFloat("Volume", decibels))
        engine::Log::Error("Mixer '" + Mixer().name() + "' exposes no \"Volume\"; level unchanged");
}

void GameInstance::SetActiveSound(float vol) {
    // A slider gives 0..1; anything outside would drive the mixer past full or silent.
    vol = engine::Mathf::Clamp01(vol);
    CurrentVolume_.SetValue(vol);
    // With OutCubic, a setting of 0.5 gives 1 - 0.5³ = 0.875, hence 0.875 · 80 - 80 = -10 dB.
    SetMixerLevel(engine::Evaluate(EaseType_, vol) * 80 + kSilentDecibels);
}

void GameInstance::SwitchActiveSound() {
    if (GetMasterVolume() <= 0) {
        CurrentVolume_.SetValue(OldCurrentVolume);
        SetMixerLevel(engine::Evaluate(EaseType_, OldCurrentVolume) * 80 + kSilentDecibels);
    } else {
        // Saved before the setting is zeroed, or switching on again would restore 0.
        OldCurrentVolume = CurrentVolume_.Value();
        CurrentVolume_.SetValue(0);
        SetMixerLevel(kSilentDecibels);
    }
}

float GameInstance::GetMasterVolume() const {
    float level = 0;
    if (!Mixer().GetFloat("Volume", level)) {
        engine::Log::Error("Mixer '" + Mixer().name() + "' exposes no \"Volume\"; taken as full");
        return 1;
    }
    return (level - kSilentDecibels) / 80;
}

}  // namespace game
