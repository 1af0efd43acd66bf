#pragma once
// The game's own layers, beside the engine's built-in ones (0 to 5): a GameObject's `layer`
// number and the ray masks of the hand.

namespace game::Layers {

inline constexpr int Sparkler = 8;  // the sticks the hand can take
inline constexpr int Field = 9;     // the ground the hand moves a held sparkler over

inline constexpr int Mask(int layer) {
    return 1 << layer;
}

}  // namespace game::Layers
