#pragma once
// HoldScreenObject: a part of a sparkler (the name plate) that rides at a fixed offset above
// the sparkler but never rises above a ceiling.

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class HoldScreenObject : public engine::Component {
public:
    float MaxPositionY = 1.3f;
    float FirstPositionY = -2.1f;
    float MaxPositionY_App = 1.3f;
    float FirstPositionY_App = -2.1f;
    // Sparkler height from which the ceiling applies.
    float UpperValue = -0.8f;
    // The sparkler object: this object's parent, found at start-up.
    engine::Ref<engine::GameObject> Sparkler_;

    void Start() override;
    void Update() override;
};

}  // namespace game
