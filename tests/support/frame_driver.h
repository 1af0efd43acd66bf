#pragma once
// How tests move time: whole frames of a fixed step, never sleeping. Each fixture keeps its own
// step and calls these.

#include "engine/core/world.h"

namespace tests {

// Runs `n` frames of `dt` seconds.
inline void RunFrames(engine::World& world, int n, float dt) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
}

// Runs frames of `dt` until `done` holds, checking before each; false when it still does not
// after `seconds` of frames.
template <class Done>
bool RunUntil(engine::World& world, Done&& done, float seconds, float dt) {
    for (int i = 0; i * dt <= seconds; ++i) {
        if (done()) return true;
        world.Frame(dt);
    }
    return done();
}

}  // namespace tests
