#pragma once
// SliderSound: the volume slider; hidden at start. It shows the current volume and follows it
// (the sound on/off button moves it too).

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Slider;
}

namespace game {

class SwitchImage;

class SliderSound : public engine::Component {
public:
    engine::Ref<engine::ui::Slider> Slider_;
    engine::Ref<SwitchImage> SwitchImage_;

    void Start() override;
    void OnChangeValue();
};

}  // namespace game
