#pragma once
// One room, one weather: the room carries a weather record as its property "Weather" (the
// record as JSON text). The creator puts in the record it got; a member that gets a fresh
// record while in the room puts that in; every member shows the room's record.

#include <optional>
#include <string>

#include "net/protocol/value.h"

namespace game {

struct WeatherEntity;
class GameInstance;

inline constexpr const char* WEATHER_PROPERTY = "Weather";

// The record as the property's JSON text, and back (nothing, logged, for text that is no record).
std::string WeatherToRoomText(const WeatherEntity& record);
std::optional<WeatherEntity> WeatherFromRoomText(const std::string& text);

// Shows the room's weather when `props` carries one; false when they do not (or it is unreadable).
bool ApplyRoomWeather(const net::Properties& props, GameInstance& instance);

}  // namespace game
