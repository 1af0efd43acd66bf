#pragma once
// Choosing a room starts the weather download for its city. The weather loader gives the game
// instance UpdateWeatherInfo; where it is not built in, choosing a room only announces the
// request (RoomSelectManager::onWeatherFetch), which is also what tests observe.

#include <string>

namespace game {

template <class Instance>
void StartWeatherFetch(Instance& instance, const std::string& cityName) {
    if constexpr (requires { instance.UpdateWeatherInfo(cityName); })
        instance.UpdateWeatherInfo(cityName);
}

}  // namespace game
