/*
 * Fills in only what is missing, so a loader or table that the scene supplied is kept.
 */
#include "game/weather/weather_setup.h"

#include "engine/core/game_object.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_assets.h"
#include "game/weather/data/weather_loader.h"

namespace game {

void SetUpWeather(GameInstance& gi) {
    if (!gi.Loader) {
        WeatherLoader* loader = gi.gameObject()->GetComponent<WeatherLoader>();
        if (!loader) loader = gi.gameObject()->AddComponent<WeatherLoader>();
        gi.Loader = loader;
    }
    if (!gi.Loader->DefaultWeatherData) gi.Loader->DefaultWeatherData = LoadDefaultWeatherTable();
    // With fewer than three icons the whole list is replaced, not topped up.
    if (gi.WeatherIcons.size() < 3) gi.WeatherIcons = LoadWeatherIcons();
}

}  // namespace game
