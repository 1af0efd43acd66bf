/*
 * Turns a weather record into JSON text for the room and back, and passes the room's record to the
 * game instance. SampleScene writes the text after joining a room without weather or when a new
 * record arrives, and reads it through ApplyRoomWeather on joining and on property changes. Only
 * the fields written by WeatherToRoomText reach the other members.
 */
#include "game/rooms/room_weather.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/json_record.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_entity.h"

namespace game {

std::string WeatherToRoomText(const WeatherEntity& r) {
    // Starting from an array keeps a record without weather entries as []; a default json value
    // would be written as null.
    nlohmann::json weather = nlohmann::json::array();
    for (const Weather& w : r.weather) weather.push_back({{"main", w.main}, {"icon", w.icon}});
    const nlohmann::json doc = {
        {"coord", {{"lon", r.coord.lon}, {"lat", r.coord.lat}}},
        {"weather", weather},
        {"main",
         {{"temp", r.main.temp},
          {"feels_like", r.main.feels_like},
          {"temp_min", r.main.temp_min},
          {"temp_max", r.main.temp_max},
          {"pressure", r.main.pressure},
          {"humidity", r.main.humidity}}},
        {"wind", {{"speed", r.wind.speed}, {"deg", r.wind.deg}}},
        {"name", r.name},
        {"id", r.id},
    };
    return doc.dump();
}

std::optional<WeatherEntity> WeatherFromRoomText(const std::string& text) {
    WeatherEntity record;
    if (!engine::json::FromText(text, record, "the room's weather")) return std::nullopt;
    return record;
}

// True means the room holds a readable record, even when debug mode keeps it from being shown;
// SampleScene then does not put its own record in its place.
bool ApplyRoomWeather(const net::Properties& props, GameInstance& instance) {
    auto it = props.find(WEATHER_PROPERTY);
    if (it == props.end() || !it->second.IsString()) return false;
    std::optional<WeatherEntity> record = WeatherFromRoomText(it->second.AsString());
    if (!record) return false;
    // Weather set by hand on the debug board stays.
    if (instance.bIsDebugModeWeather) return true;
    instance.GetWeatherInfo(*record);
    return true;
}

}  // namespace game
