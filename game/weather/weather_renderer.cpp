#include "game/weather/weather_renderer.h"

#include "game/services/game_instance.h"

namespace game {

void WeatherRenderer::Reload() {
    GameInstance* gi = GameInstance::Instance();
    if (!gi) return;
    if (WeatherIcon) WeatherIcon->sprite = gi->WeatherIcon;
    if (TempText) TempText->text = gi->Temperature;
    if (HumidityText) HumidityText->text = gi->Humidity;
    if (WeatherCity) WeatherCity->sprite = gi->WeatherIcon;
}

}  // namespace game
