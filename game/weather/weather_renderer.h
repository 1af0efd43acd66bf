#pragma once
// WeatherRenderer: shows the game instance's weather icon, temperature and humidity. It takes
// a snapshot at start and on every Reload(), and reloads when a weather record arrives later.

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {

class WeatherRenderer : public engine::Component {
public:
    engine::Ref<engine::ui::Image> WeatherIcon;
    engine::Ref<engine::ui::Text> TempText;
    engine::Ref<engine::ui::Text> HumidityText;
    // Optional second place that shows the same icon.
    engine::Ref<engine::ui::Image> WeatherCity;

    void Start() override;
    void Reload();
};

}  // namespace game
