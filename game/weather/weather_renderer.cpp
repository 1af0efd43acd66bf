/*
 * Copies the game instance's current values into whichever widgets are set. The change notice
 * carries no data; its handler simply runs Reload again.
 */
#include "game/weather/weather_renderer.h"

#include "game/services/game_instance.h"

namespace game {

void WeatherRenderer::Start() {
    Reload();
    if (GameInstance* gi = GameInstance::Instance())
        gi->WeatherChanged.Subscribe([this] { Reload(); }, this);
}

void WeatherRenderer::Reload() {
    GameInstance* gi = GameInstance::Instance();
    // Without a game instance the widgets keep what they show.
    if (!gi) return;
    // No icon yet (weather not fetched): show nothing rather than a blank square.
    if (WeatherIcon) {
        WeatherIcon->sprite = gi->WeatherIcon;
        WeatherIcon->SetEnabled(gi->WeatherIcon != nullptr);
    }
    if (TempText) TempText->text = gi->Temperature;
    if (HumidityText) HumidityText->text = gi->Humidity;
    if (WeatherCity) {
        // Follows the same rule as the first icon, hidden while there is none.
        WeatherCity->sprite = gi->WeatherIcon;
        WeatherCity->SetEnabled(gi->WeatherIcon != nullptr);
    }
}

}  // namespace game
