#pragma once
// Gives the game instance what its weather operations need when the scene did not: a
// WeatherLoader on its object (with the shipped default table) and the three weather icons.

namespace game {

class GameInstance;

void SetUpWeather(GameInstance& gameInstance);

}  // namespace game
