#pragma once
// The world's shared random generator; tests reseed it for repeatable runs.

#include <cstdint>
#include <random>

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 0) : engine_(seed) {}
    void InitState(uint64_t seed) { engine_.seed(seed); }
    // Whole number in [minInclusive, maxExclusive); min when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    float Value() { return Range(0.0f, 1.0f); }
    std::mt19937_64& Engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

// Static accessors on the current world's generator.
namespace Random {
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
float value();
void InitState(uint64_t seed);
}  // namespace Random

}  // namespace engine
