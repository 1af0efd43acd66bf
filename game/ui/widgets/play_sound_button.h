#pragma once
// PlaySoundButton: a button that plays a click sound through the audio registry; without a
// source of its own, the registry's click.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class AudioSource;
}

namespace game {

class PlaySoundButton : public engine::Component {
public:
    engine::Ref<engine::AudioSource> PlaySoundSource;

    void Start() override;
};

}  // namespace game
