/*
 * Plays each sound on a temporary AudioSource added to the manager's own object, and lets Update
 * destroy it once it has stopped. The caller's source is only read during the call, so it may
 * vanish while its sound goes on.
 */
#include "game/services/audio_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"
#include "game/services/instance_slot.h"
#include "game/services/keep_one.h"

namespace game {

AudioManager* AudioManager::Instance() {
    return FindInstance<AudioManager>("Null AudioManager");
}

void AudioManager::Awake() {
    KeepOneByTag(*this, TAG);
}

void AudioManager::PlaySound(const engine::AudioSource* source) {
    if (!source) {
        engine::Log::Warning("PlaySound without a source; nothing played");
        return;
    }
    auto* copy = gameObject()->AddComponent<engine::AudioSource>();
    copy->clip = source->clip;
    copy->pitch = source->pitch;
    copy->volume = source->volume;
    copy->outputMixer = source->outputMixer;
    // Muting is decided once, at the start; the copy still plays at volume 0 and is removed like
    // the others.
    if (auto* gi = GameInstance::Instance(world()); gi && gi->GetMasterVolume() <= 0)
        copy->volume = 0;
    AudioSources_.emplace_back(copy);
    copy->Play();
}

void AudioManager::Update() {
    for (auto it = AudioSources_.begin(); it != AudioSources_.end();) {
        if (*it && (*it)->isPlaying()) {
            ++it;
            continue;
        }
        // An empty reference has nothing to destroy, but its entry is dropped too. erase returns
        // the next element, so the iterator is not advanced here.
        if (*it) world().Destroy(it->get());
        it = AudioSources_.erase(it);
    }
}

}  // namespace game
