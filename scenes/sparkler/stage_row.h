#pragma once
// A sparkler's stage groups as one table of rows, one row a group: botan, matsuba, yanagi,
// chirigiku, then the group that ends (or spans) the burn. A row holds what the group's
// animation needs (its length at speed 1 and the curve it plays) and the scene's own `Parts`:
// how the group's particle systems are built and driven.

#include <algorithm>
#include <array>

#include "engine/anim/animation_curve.h"

namespace scenes {

template <class Parts>
struct StageRow {
    const char* name;
    float length;  // seconds at speed 1
    engine::AnimationCurve (*curve)();
    Parts parts;
};

inline constexpr int STAGE_COUNT = 5;

template <class Parts>
using StageTable = std::array<StageRow<Parts>, STAGE_COUNT>;

// The row of `slot`; a slot past either end reads as the nearest row.
template <class Parts>
const StageRow<Parts>& RowOf(const StageTable<Parts>& table, int slot) {
    return table[static_cast<std::size_t>(std::clamp(slot, 0, STAGE_COUNT - 1))];
}

}  // namespace scenes
