#pragma once
// Lightning: flashes a bolt at random intervals and lets a thunder follow each flash, the
// louder the sooner (7 - 9·volume seconds after the flash).

#include <cstdint>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace game {

class Lightning : public engine::Component {
public:
    float offMin = 10, offMax = 60;  // dark pause between flashes, seconds
    engine::Ref<engine::AudioSource> ThunderAudioA, ThunderAudioB, ThunderAudioC, ThunderAudioD;
    engine::Ref<engine::GameObject> LightningBolt;
    float onMin = 0.25f, onMax = 2;  // flash duration, seconds
    int32_t ThunderRND = 1;          // the recording of the current flash, 1..4; 0 once played
    float ThunderVol = 0;            // 0.2..1
    float ThunderWait = 0;           // seconds from flash to thunder

    void Start() override;
    engine::Routine Storm();
    engine::Routine Soundfx();

private:
    engine::AudioSource* Recording(int32_t n) const;
};

}  // namespace game
