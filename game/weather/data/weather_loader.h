#pragma once
// WeatherLoader: fetches a city's current weather from the weather service, or falls back on
// the seasonal default table when the service cannot be reached or refuses the request.
//
//   StartCoroutine(loader->Load(lat, lon, cityId, [](WeatherEntity r) { ... }));
//
// The request is BaseUrl + "?id=<city>&units=metric&appid=<key>". The key is a secret: it is
// registered with the log's masking before use and the address is never logged.
//
// Default table: one record per line, "month,temperature,humidity,icon" (further values are
// ignored), e.g. "8,27.5,78,01n".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/text_asset.h"
#include "game/weather/data/weather_entity.h"

namespace engine {
class World;
}

namespace game {

class WeatherLoader : public engine::Component {
public:
    static constexpr const char* DEFAULT_BASE_URL =
        "https://api.openweathermap.org/data/2.5/weather/";

    // The current-weather endpoint, with its closing "/". Taken from the install config at
    // wake when left at the default.
    std::string BaseUrl = DEFAULT_BASE_URL;
    // The service's application key (a setting of the installation); from the install config
    // at wake when empty.
    std::string ApiKey;
    std::shared_ptr<engine::TextAsset> DefaultWeatherData;

    using Callback = std::function<void(WeatherEntity)>;

    void Awake() override;

    // Downloads the weather of city `CityID` and hands the record to `callback` once: the
    // service's answer, or a default record when the request failed. The coordinates are
    // accepted and not used.
    engine::Routine Load(double latitude, double longitude, int CityID, Callback callback);

    // One record of the default table for the current month of the local clock, chosen at
    // random; nothing (logged) when the table has no line for this month.
    std::optional<WeatherEntity> ReadDefaultWeatherData();

    // Every record the table holds, in order (lines that are not records are skipped).
    static std::vector<WeatherEntity> ParseDefaultWeatherData(const std::string& text);
    // Temperatures outside this range (degrees Celsius) are no weather of this planet.
    static constexpr float MIN_TEMPERATURE = -100;
    static constexpr float MAX_TEMPERATURE = 70;
    // An answer that parsed: it has "main", and temperature and humidity (0..100 %) in range.
    static bool IsUsableAnswer(const std::string& text, const WeatherEntity& record);
    // The address of the request for a city (holds the key: never log it).
    std::string RequestUrl(int CityID) const;

private:
    static std::optional<WeatherEntity> PickDefault(const engine::TextAsset* table,
                                                    engine::World& world);
};

}  // namespace game
