#pragma once
// The sparkler's stage. It travels as its integer value in the state message.

#include <cstdint>

namespace game {

enum SPARKLER_STATE : int32_t {
    STATE0_NONE = 0,   // not lit: held, waiting at its spawn point, or just reset
    STATE1_BOTAN = 1,  // first burning stage, entered when lit
    STATE2_MATSUBA = 2,
    STATE3_YANAGI = 3,
    STATE4_TIRIGIKU = 4,  // last burning stage
    STATE5_END1 = 5,      // burnt out: the ball goes dark
    STATE5_END2 = 6,      // the ball has dropped off
    STATE_MAX = 7,        // number of values; never held by a sparkler
};

// Burning means states 1 to 4; the unsigned wrap makes 0 and negatives fail the same test.
constexpr bool IsBurning(int32_t state) {
    return static_cast<uint32_t>(state) - 1u <= 3u;
}

// The stage slot of a state: index into a sparkler's stage groups and a look's entries.
constexpr int64_t StageSlot(int32_t state) {
    return static_cast<int64_t>(state) - 1;
}

}  // namespace game
