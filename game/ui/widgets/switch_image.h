#pragma once
// SwitchImage: a two-state icon; with bIsSound it follows the master volume and shows the
// switched picture exactly while the volume is 0.

#include "engine/core/component.h"
#include "engine/ui/sprite.h"

namespace game {

class SwitchImage : public engine::Component {
public:
    engine::SpritePtr BaseImage_;
    engine::SpritePtr SwitchImage_;
    bool bIsSound = false;
    bool bOnSwitch = true;  // true while the base picture shows

    void Start() override;
    void SwitchImageIcon();
};

}  // namespace game
