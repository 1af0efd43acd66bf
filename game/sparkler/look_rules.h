#pragma once
// What every screen derives from a sparkler's look number. Pure functions, so the same number
// gives the same mesh, emission pattern and speeds everywhere.

#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Remainder with the sign of `index` (as C++ `%`); nullopt for an empty list, never a
// division by zero.
std::optional<int> LookModulo(int32_t index, int count);

// Emission pattern of a look: index modulo 2, sign kept.
int LookEmission(int32_t index);

// Stage speed before the weather adjustment, in 32-bit floats in this order:
// ((index mod 10) - 5) * 0.1 + 1.0 + (index mod d) * 0.05, d = max(stage slot, 1).
float LookBaseSpeed(int32_t index, int particleIndex);

// How much hot weather slows every stage: 0.2 from 35 degrees, 0.1 from 30, else 0.
// `temperature` is the weather text ("31℃"); empty means no weather yet. A text that is not
// a number is logged and leaves the speed alone.
float TemperatureSlowdown(std::string_view temperature);

// The stage speed with the weather adjustment.
float LookAnimationSpeed(int32_t index, int particleIndex, std::string_view temperature);

}  // namespace game
