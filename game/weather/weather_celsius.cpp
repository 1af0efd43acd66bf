/*
 * Runs a coroutine that flips the label between two units, started only if the object has a text.
 * Every turn reads the game instance's temperature again, so a new record shows at the next
 * switch. ToFahrenheit parses strictly, and its failure ends the coroutine.
 */
#include "game/weather/weather_celsius.h"

#include <charconv>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/services/game_instance.h"

namespace game {
namespace {
constexpr std::string_view CELSIUS = "℃";
constexpr std::string_view FAHRENHEIT = "℉";
}  // namespace

void WeatherCelsius::Start() {
    TempText = GetComponent<engine::ui::Text>();
    if (TempText) StartCoroutine(UpdateTemp());
}

std::optional<std::string> WeatherCelsius::ToFahrenheit(const std::string& celsiusText) {
    std::string number = celsiusText;
    // Removes the sign wherever it occurs; a bare number is accepted too.
    for (size_t at; (at = number.find(CELSIUS)) != std::string::npos;)
        number.erase(at, CELSIUS.size());
    float c = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // std::from_chars accepts a minus but not a leading plus.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, c);
    // Requiring the parse to reach the end rejects trailing text such as "26 C".
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    float f = c * 1.8f + 32;
    char buffer[32];
    // Writes the shortest form that reads back as the same float, so 0 gives "32" without
    // decimals.
    auto [fend, fec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    if (fec != std::errc()) return std::nullopt;
    return std::string(buffer, fend) + std::string(FAHRENHEIT);
}

engine::Routine WeatherCelsius::UpdateTemp() {
    while (true) {
        co_await engine::WaitForSeconds(WaitTime);
        // Flipped before the label is tested, so the rhythm continues without one.
        bIsCelsius = !bIsCelsius;
        if (!TempText) continue;
        GameInstance* gi = GameInstance::Instance();
        std::string celsius = gi ? gi->Temperature : std::string();
        if (bIsCelsius) {
            TempText->text = celsius;
            continue;
        }
        auto fahrenheit = ToFahrenheit(celsius);
        if (!fahrenheit) {
            engine::Log::Warning("WeatherCelsius: '" + celsius +
                                 "' is not a Celsius temperature; the label is kept");
            co_return;
        }
        TempText->text = *fahrenheit;
    }
}

}  // namespace game
