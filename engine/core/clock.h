#pragma once
// Game time (scaled by timeScale) and real time for one world, plus the injectable wall clock.

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

class Clock {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // Scaled game time.
    double time = 0;
    float deltaTime = 0;
    // Real time, untouched by timeScale.
    double unscaledTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    // A frame never advances game time by more than this (a hitch must not explode physics).
    float maximumDeltaTime = 1.0f / 3.0f;
    // Game time of the current fixed step while fixed steps run.
    double fixedTime = 0;
    int64_t frameCount = 0;

    std::chrono::system_clock::time_point Now() const {
        return wallClock_ ? wallClock_() : std::chrono::system_clock::now();
    }
    void SetWallClock(WallClock clock) { wallClock_ = std::move(clock); }

private:
    WallClock wallClock_;
};

// Static accessors on the current world's clock, for code that reads like the game's.
namespace Time {
double time();
float deltaTime();
double unscaledTime();
float unscaledDeltaTime();
double realtimeSinceStartup();
float timeScale();
void SetTimeScale(float scale);
float fixedDeltaTime();
int64_t frameCount();
std::chrono::system_clock::time_point Now();
}  // namespace Time

}  // namespace engine
