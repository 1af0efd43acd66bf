#pragma once
// The weather data shipped in assets/weather/: the seasonal default table and the icons of the
// three weather classes (fair, cloudy, wet), used when a scene did not set its own.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/text_asset.h"
#include "engine/ui/sprite.h"

namespace game {

// assets/weather of the current world's shipped-assets folder.
std::filesystem::path WeatherAssetsFolder();
// default_weather.csv; null (logged) when it cannot be read.
std::shared_ptr<engine::TextAsset> LoadDefaultWeatherTable();
// icon_sunny.png, icon_cloudy.png, icon_rainy.png in class order; an unreadable one is null.
std::vector<std::shared_ptr<engine::Sprite>> LoadWeatherIcons();

}  // namespace game
