#pragma once
// DebugManager: a hidden board on which a developer sets the weather by hand and applies it at
// once. Once applied, choosing a room no longer downloads weather.

#include "engine/core/component.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"

namespace game {

class WeatherRenderer;
class VideoLoader;
class SampleScene;

class DebugManager : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> BaseCanvasGroup_;
    engine::Ref<engine::ui::Image> DebugBoard_;
    engine::Ref<engine::ui::InputField> Temperatureature_;  // degrees Celsius, as typed
    engine::Ref<engine::ui::InputField> Humidity_;          // percent, as typed
    engine::Ref<engine::ui::Dropdown> WeatherDropdown_;     // 0 fair, 1 cloudy, 2 rain
    engine::Ref<WeatherRenderer> WeatherRenderer_;
    engine::Ref<VideoLoader> VideoLoader_;
    engine::Ref<SampleScene> SampleScene_;

    void OpenDebugUI();
    void CloseDebugUI();
    void ApplyWeather();
};

}  // namespace game
