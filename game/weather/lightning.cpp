/*
 * Runs an endless storm: a random pause, then the bolt is shown and a thunder routine started
 * beside it, then the bolt is hidden again. Thunder waits on its own, so it can sound after its
 * bolt has gone.
 */
#include "game/weather/lightning.h"

#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace game {

void Lightning::Start() {
    StartCoroutine(Storm());
}

engine::Routine Lightning::Storm() {
    while (true) {
        co_await engine::WaitForSeconds(world().random().Range(offMin, offMax));
        if (LightningBolt) {
            LightningBolt->SetActive(true);
            auto degrees = static_cast<float>(world().random().Range(1, 360));
            auto* t = LightningBolt->transform();
            t->localRotation = t->localRotation * engine::Quaternion::Euler(0, degrees, 0);
        }
        StartCoroutine(Soundfx());
        co_await engine::WaitForSeconds(world().random().Range(onMin, onMax));
        if (LightningBolt) LightningBolt->SetActive(false);
    }
}

engine::Routine Lightning::Soundfx() {
    ThunderRND = world().random().Range(1, 5);
    ThunderVol = world().random().Range(0.2f, 1.0f);
    // Works out as 7 - 9 × volume, so louder thunder comes sooner: volume 0.2 waits 5.2 seconds,
    // while above about 0.78 the result is negative and the sound plays on the next frame.
    ThunderWait = 9 - ThunderVol * 3 * 3 - 2;
    if (ThunderWait > 0)
        co_await engine::WaitForSeconds(ThunderWait);
    else
        co_await engine::NextFrame();
    if (auto* source = Recording(ThunderRND)) {
        source->volume = ThunderVol;
        source->Play();
    }
    ThunderRND = 0;
}

engine::AudioSource* Lightning::Recording(int32_t n) const {
    switch (n) {
        case 1:
            return ThunderAudioA.get();
        case 2:
            return ThunderAudioB.get();
        case 3:
            return ThunderAudioC.get();
        case 4:
            return ThunderAudioD.get();
        default:
            return nullptr;
    }
}

}  // namespace game
