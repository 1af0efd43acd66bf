#pragma once
// buttonblink: cycles a button's normal colour through a list, one step per MAX_COUNT ÷ colours
// frames.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/color.h"

namespace engine::ui {
class Button;
}

namespace game {

class buttonblink : public engine::Component {
public:
    engine::Ref<engine::ui::Button> button;
    int cnt = 0;
    int MAX_COUNT = 60;
    std::vector<engine::Color> colors{engine::Color{1, 1, 1, 1}, engine::Color{1, 1, 1, 0}};

    void Start() override;
    void Update() override;
};

}  // namespace game
