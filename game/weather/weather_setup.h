#pragma once
// Fills the game instance's weather data from the shipped assets (assets/weather/): a
// WeatherLoader on its object with the seasonal default table, the three weather icons, and,
// when the scene left it empty, the city table (city name -> weather-service city number).

#include <filesystem>

namespace game {

class GameInstance;

void SetUpWeather(GameInstance& gameInstance);

// The shipped weather assets folder of the current world.
std::filesystem::path WeatherAssetsFolder();

}  // namespace game
