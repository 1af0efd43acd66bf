/*
 * Turns a look number and the weather text into small values, keeping no state between calls.
 * LookAnimationSpeed joins the two: it takes the base speed from the number and subtracts the
 * slowdown read from the text. Unusable input is no error, since an empty list yields nullopt and
 * an unreadable text slows nothing.
 */
#include "game/sparkler/look_rules.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"

namespace game {
namespace {

constexpr std::string_view DEGREES = "℃";

std::string StripDegrees(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, DEGREES.size()) == DEGREES) {
            i += DEGREES.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars rejects a leading plus, so one is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "31 C" is no number, though 31 was read.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> LookModulo(int32_t index, int count) {
    if (count <= 0) return std::nullopt;
    return static_cast<int>(index % count);
}

int LookEmission(int32_t index) {
    return static_cast<int>(index % 2);
}

float LookBaseSpeed(int32_t index, int particleIndex) {
    // Slots 0 and 1 both give d = 1, so their second term is 0.
    int d = particleIndex > 1 ? particleIndex : 1;
    // Index 28 in slot 3: (8 - 5) * 0.1 + 1.0 = 1.3, plus 28 % 3 = 1 times 0.05, gives 1.35.
    float speed = static_cast<float>(index % 10 - 5) * 0.1f + 1.0f;
    speed += static_cast<float>(index % d) * 0.05f;
    return speed;
}

float TemperatureSlowdown(std::string_view temperature) {
    if (temperature.empty()) return 0;
    std::optional<double> t = ParseNumber(StripDegrees(temperature));
    if (!t) {
        engine::Log::Warning("Temperature \"" + std::string(temperature) +
                             "\" is not a number: sparkler speeds are not adjusted");
        return 0;
    }
    if (*t >= 35) return 0.2f;
    if (*t >= 30) return 0.1f;
    return 0;
}

float LookAnimationSpeed(int32_t index, int particleIndex, std::string_view temperature) {
    return LookBaseSpeed(index, particleIndex) - TemperatureSlowdown(temperature);
}

}  // namespace game
