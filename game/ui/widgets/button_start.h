#pragma once
// ButtonStart: the title's start button, pressable only once a room is chosen.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}

namespace game {

class ButtonStart : public engine::Component {
public:
    engine::Ref<engine::ui::Button> buttonStart_;

    void Start() override;
    void Update() override;
};

}  // namespace game
