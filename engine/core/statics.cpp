/*
 * Gives game code free functions for time and random numbers that act on whichever world is
 * current. Each call looks the world up afresh through CurrentClock or CurrentRandom, so the same
 * call can reach different worlds in different scopes. With no current world, both use a static
 * fallback object.
 */
#include "engine/core/check.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace engine {

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both its bounds, hence the minus one: Range(0, 3) draws from 0 to
    // 2. The check above keeps the bounds in order, and an empty range returns without drawing.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(engine_);
}

namespace {
Clock& CurrentClock() {
    static Clock fallback;
    auto* w = World::Current();
    // Where the assertion does not stop the program, the shared fallback clock is used, and
    // SetTimeScale then changes that clock.
    YOMIBI_ASSERT(w, "Time was read outside a world; run it inside World::Frame or a World::Scope");
    return w ? w->time() : fallback;
}
// Unlike the clock, this may be used outside a world without an assertion.
RandomGenerator& CurrentRandom() {
    static RandomGenerator fallback;
    auto* w = World::Current();
    return w ? w->random() : fallback;
}
}  // namespace

namespace Time {
double time() {
    return CurrentClock().time;
}
float deltaTime() {
    return CurrentClock().deltaTime;
}
double unscaledTime() {
    return CurrentClock().unscaledTime;
}
float unscaledDeltaTime() {
    return CurrentClock().unscaledDeltaTime;
}
double realtimeSinceStartup() {
    // The same stored value as unscaledTime, so it moves only when the clock is updated, not
    // between two reads.
    return CurrentClock().unscaledTime;
}
float timeScale() {
    return CurrentClock().timeScale;
}
void SetTimeScale(float scale) {
    // A negative scale becomes 0, so -1 stops game time rather than reversing it.
    CurrentClock().timeScale = scale < 0 ? 0 : scale;
}
float fixedDeltaTime() {
    return CurrentClock().fixedDeltaTime;
}
int64_t frameCount() {
    return CurrentClock().frameCount;
}
std::chrono::system_clock::time_point Now() {
    return CurrentClock().Now();
}
}  // namespace Time

namespace Random {
int Range(int minInclusive, int maxExclusive) {
    return CurrentRandom().Range(minInclusive, maxExclusive);
}
float Range(float minInclusive, float maxInclusive) {
    return CurrentRandom().Range(minInclusive, maxInclusive);
}
float value() {
    return CurrentRandom().Value();
}
void InitState(uint64_t seed) {
    CurrentRandom().InitState(seed);
}
}  // namespace Random

}  // namespace engine
