#pragma once
// WeatherCelsius: makes the temperature label of its own object alternate between the game
// instance's Celsius text and the same temperature in Fahrenheit, every WaitTime seconds of
// game time (the first switch, to Fahrenheit, WaitTime after start). "26℃" <-> "78.8℉".

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"

namespace game {

class WeatherCelsius : public engine::Component {
public:
    float WaitTime = 10;
    bool bIsCelsius = true;
    engine::Ref<engine::ui::Text> TempText;

    void Start() override;
    engine::Routine UpdateTemp();

    // "26℃" -> "78.8℉"; nothing when the text is not a number followed by ℃.
    static std::optional<std::string> ToFahrenheit(const std::string& celsiusText);
};

}  // namespace game
