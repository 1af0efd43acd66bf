#pragma once
// SceneButton: changes the scene through the fader, at normal speed (slow play ends).

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}

namespace game {

class SceneButton : public engine::Component {
public:
    std::string SceneName;
    float SceneTime = 2;
    engine::Ref<engine::ui::Button> Button_;

    void Start() override;
    void OnClickSceneButton();
    void OnClickSceneButtonDisconnect();
};

}  // namespace game
