#pragma once
// ButtonSound: the mute button; a click mutes or restores the master volume.

#include "engine/core/component.h"

namespace game {

class ButtonSound : public engine::Component {
public:
    void Start() override;
    void SelectTag();
};

}  // namespace game
