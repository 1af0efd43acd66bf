#pragma once
// A log line as one JSON object, for log collectors:
// {"time":"2026-12-25T12:30:00.125Z","level":"info","node":"n1","message":"...","fields":{"module":"net"}}

#include <chrono>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

// "module" is the line's leading "word: " (lines are written "net: ...", "yomibi: ..."), when it
// has one. Text that is not UTF-8 is written with U+FFFD in its place.
std::string FormatJsonLogLine(const LogLine& line, std::string_view node,
                              std::chrono::system_clock::time_point time);

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace engine
