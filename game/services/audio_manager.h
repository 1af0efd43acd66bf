#pragma once
// AudioManager: plays short sounds on an object that survives scene changes, so a button's
// click is not cut off when the button's scene is replaced.

#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"

namespace game {

class AudioManager : public engine::Component {
public:
    static constexpr const char* TAG = "AudioManager";

    // The current world's audio manager; null (and "Null AudioManager" logged) when none.
    static AudioManager* Instance();

    // The copies started by PlaySound that are still registered.
    std::vector<engine::Ref<engine::AudioSource>> AudioSources_;
    // The click of a button that names no sound of its own.
    engine::Ref<engine::AudioSource> ClickSound;

    void Awake() override;
    // Removes the copies that have stopped: each lives until the frame after it ends.
    void Update() override;

    // Plays a copy of `source` (clip, pitch, volume, output mixer) on this object; silent
    // while the master volume is off.
    void PlaySound(const engine::AudioSource* source);
};

}  // namespace game
