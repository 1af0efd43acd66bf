/*
 * Pins the arithmetic that turns a look number, a stage slot and a temperature text into an
 * animation speed, and the range of states that count as burning. Tables of worked values fix the
 * speeds; the weather test then shows that the slowdown is subtracted from them. The rest covers
 * bad text, negative and zero operands and extreme integers.
 */
#include "game/sparkler/look_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "game/sparkler/sparkler_state.h"

namespace game {
namespace {

struct SpeedCase {
    int look;
    // Indexed by the slot that is passed to LookAnimationSpeed.
    float speeds[4];  // stage slots 0 to 3
};

TEST(LookRules, StageSpeedsOfWorkedLooks) {
    const SpeedCase cases[] = {
        {7, {1.2f, 1.2f, 1.25f, 1.25f}},    {9999, {1.4f, 1.4f, 1.45f, 1.4f}},
        {2, {0.7f, 0.7f, 0.7f, 0.8f}},      {0, {0.5f, 0.5f, 0.5f, 0.5f}},
        {5437, {1.2f, 1.2f, 1.25f, 1.25f}},
    };
    for (const auto& c : cases)
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_NEAR(LookAnimationSpeed(c.look, slot, ""), c.speeds[slot], 1e-5f)
                << "look " << c.look << " slot " << slot;
    // Slot 4 adds up to 0.15: 7 mod 4 = 3.
    EXPECT_NEAR(LookBaseSpeed(7, 4), 1.35f, 1e-5f);
}

TEST(LookRules, HotWeatherSlowsEveryStage) {
    // Both limits are inclusive, and fractions count: 34.9 stays in the lower step instead of
    // being rounded to 35.
    const std::pair<const char*, float> cases[] = {
        {"35℃", 0.2f}, {"40℃", 0.2f}, {"30℃", 0.1f}, {"31℃", 0.1f},
        {"29℃", 0.0f}, {"", 0.0f},    {"-5℃", 0.0f}, {"34.9℃", 0.1f},
    };
    for (auto [text, slowdown] : cases) {
        EXPECT_FLOAT_EQ(TemperatureSlowdown(text), slowdown) << text;
        // 1.25 is the speed of look 7 in slot 3 without a temperature, so "35℃" gives 1.05.
        EXPECT_NEAR(LookAnimationSpeed(7, 3, text), 1.25f - slowdown, 1e-5f) << text;
    }
}

TEST(LookRules, TemperatureThatIsNotANumberIsLoggedAndIgnored) {
    engine::LogCapture cap;
    EXPECT_FLOAT_EQ(TemperatureSlowdown("hot℃"), 0.0f);
    EXPECT_FLOAT_EQ(TemperatureSlowdown("℃"), 0.0f);
    EXPECT_TRUE(cap.Contains("is not a number"));
}

TEST(LookRules, RemaindersKeepTheSignAndNeverDivideByZero) {
    EXPECT_EQ(LookModulo(5437, 4), 1);
    EXPECT_EQ(LookModulo(5437, 3), 1);
    EXPECT_EQ(LookModulo(-7, 3), -1);
    // Integer remainder by zero is undefined in C++, so the function returns no value instead.
    EXPECT_EQ(LookModulo(12, 0), std::nullopt);
    EXPECT_EQ(LookEmission(5437), 1);
    EXPECT_EQ(LookEmission(-3), -1);
    // Extreme look numbers from a misbehaving peer still give a finite speed.
    EXPECT_TRUE(std::isfinite(LookBaseSpeed(INT32_MIN, 3)));
    EXPECT_TRUE(std::isfinite(LookBaseSpeed(INT32_MAX, 4)));
}

TEST(SparklerState, BurningIsStatesOneToFour) {
    // Runs past both ends, so 0 and 5 are shown to be outside.
    for (int s = -2; s <= 8; ++s) EXPECT_EQ(IsBurning(s), s >= 1 && s <= 4) << s;
    EXPECT_FALSE(IsBurning(INT32_MIN));
}

}  // namespace
}  // namespace game
