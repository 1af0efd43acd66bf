#pragma once
// ButtonSelectedCity: a city button of the create-room panel; a click chooses its label's city.

#include "engine/core/component.h"

namespace game {

class ButtonSelectedCity : public engine::Component {
public:
    void Start() override;
    void SelectTag();
};

}  // namespace game
