// The game instance's weather operations: start an update for a city and turn the record the
// loader delivers into the four values the rest of the game reads.

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_assets.h"
#include "game/weather/data/weather_loader.h"

namespace game {
namespace {

struct IconClass {
    std::string_view code;
    int32_t weatherClass;
};

// The service's icon codes by weather class: 0 fair, 1 cloudy or misty, 2 wet.
constexpr IconClass ICON_CLASSES[] = {
    {"01n", 0}, {"02n", 0}, {"01d", 0}, {"02d", 0}, {"03n", 1}, {"04n", 1},
    {"50n", 1}, {"03d", 1}, {"04d", 1}, {"50d", 1}, {"09n", 2}, {"10n", 2},
    {"13n", 2}, {"11n", 2}, {"09d", 2}, {"10d", 2}, {"13d", 2}, {"11d", 2},
};

int32_t ClassOfIcon(std::string_view code) {
    for (const auto& entry : ICON_CLASSES)
        if (entry.code == code) return entry.weatherClass;
    return 0;
}

// The number in its shortest round-trip form, "60", "60.5".
std::string Shortest(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Rounded to a whole number, halves away from zero; never "-0".
std::string Whole(float value) {
    auto rounded = static_cast<long long>(std::llround(static_cast<double>(value)));
    return std::to_string(rounded);
}

}  // namespace

void GameInstance::UpdateWeatherInfo(const std::string& CityName) {
    const auto& table = CityIDMaps.GetTable();
    auto it = table.find(CityName);
    if (it == table.end()) {
        engine::Log::Error("UpdateWeatherInfo: the city '" + CityName +
                           "' is not in CityIDMaps; the weather is left as it was");
        return;
    }
    WeatherLoader* loader = Loader.get();
    if (!loader) loader = world().FindObjectOfType<WeatherLoader>();
    if (!loader) {
        // No loader in the scene: one with the shipped default table does.
        loader = gameObject()->AddComponent<WeatherLoader>();
        Loader = loader;
    }
    engine::Ref<GameInstance> self(this);
    StartCoroutine(loader->Load(latitude, longitude, it->second, [self](WeatherEntity r) {
        if (!self) return;
        self->WeatherRecord = std::make_shared<const WeatherEntity>(r);
        ++self->WeatherRecordCount;
        self->GetWeatherInfo(r);
    }));
}

void GameInstance::GetWeatherInfo(const WeatherEntity& weatherEntity) {
    std::string icon;
    if (!weatherEntity.weather.empty())
        icon = weatherEntity.weather[0].icon;
    else
        engine::Log::Warning("Weather record without conditions; shown as fair");
    WeatherIcon = GetSpriteByWeatherID(icon);
    Temperature = Whole(weatherEntity.main.temp) + "℃";
    Humidity = Shortest(weatherEntity.main.humidity) + "%";
    WeatherChanged.Invoke();
}

std::shared_ptr<engine::Sprite> GameInstance::GetSpriteByWeatherID(const std::string& WeatherID) {
    int32_t weatherClass = ClassOfIcon(WeatherID);
    if (WeatherIcons.empty()) WeatherIcons = LoadWeatherIcons();
    GameInstance* single = Instance(world());
    (single ? single : this)->WeatherID = weatherClass;
    if (static_cast<size_t>(weatherClass) >= WeatherIcons.size()) return nullptr;
    return WeatherIcons[weatherClass];
}

}  // namespace game
