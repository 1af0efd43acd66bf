#pragma once
// The weather record, filled from the weather service's JSON answer by field name (each field
// is named after its JSON key). Keys the record does not name are ignored; keys the answer
// lacks leave the field at zero. The game reads weather[0].icon, main.temp and main.humidity.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/json_record.h"

namespace game {

struct Coord {
    float lon = 0;  // degrees
    float lat = 0;
};

struct Weather {
    std::string main;  // condition group, "Rain"
    std::string icon;  // icon code, "10n"
};

struct Temperature {
    float temp = 0;  // degrees Celsius (the request asks for metric units)
    float feels_like = 0;
    float temp_min = 0;
    float temp_max = 0;
    float pressure = 0;  // hPa
    float humidity = 0;  // percent
};

struct Wind {
    float speed = 0;  // metres per second
    float deg = 0;
};

struct WeatherEntity {
    Coord coord;
    std::vector<Weather> weather;
    Temperature main;
    Wind wind;
    std::string name;
    // The service's city number; in records made from the default table, the month.
    int32_t id = 0;
};

YOMIBI_JSON_RECORD(Coord, lon, lat)
YOMIBI_JSON_RECORD(Weather, main, icon)
YOMIBI_JSON_RECORD(Temperature, temp, feels_like, temp_min, temp_max, pressure, humidity)
YOMIBI_JSON_RECORD(Wind, speed, deg)
YOMIBI_JSON_RECORD(WeatherEntity, coord, weather, main, wind, name, id)

}  // namespace game
