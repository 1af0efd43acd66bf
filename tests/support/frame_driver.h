#pragma once
// How tests move time: whole frames of a fixed step, never sleeping. Each fixture keeps its own
// step and calls these.

#include <chrono>
#include <thread>

#include "engine/core/world.h"

namespace tests {

// Runs `n` frames of `dt` seconds.
inline void RunFrames(engine::World& world, int n, float dt) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
}

// The same with `before()` ahead of each frame: a scripted hand's next step.
template <class Before>
void RunFrames(engine::World& world, int n, float dt, Before&& before) {
    for (int i = 0; i < n; ++i) {
        before();
        world.Frame(dt);
    }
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

// The same with `before()` ahead of each check: a peer's poll, a scripted hand.
template <class Done, class Before>
bool RunUntil(engine::World& world, Done&& done, float seconds, float dt, Before&& before) {
    for (int i = 0; i * dt <= seconds; ++i) {
        before();
        if (done()) return true;
        world.Frame(dt);
    }
    return done();
}

// For a fixture that talks to a real server, which answers in real time rather than in
// frames: the frames stop after `wall` of real time as well. They are never slept between;
// each yields so the server's threads can run.
template <class Done, class Before>
bool RunUntil(engine::World& world, Done&& done, float seconds, float dt, Before&& before,
              std::chrono::steady_clock::duration wall) {
    const auto end = std::chrono::steady_clock::now() + wall;
    for (int i = 0; i * dt <= seconds && std::chrono::steady_clock::now() < end; ++i) {
        before();
        if (done()) return true;
        world.Frame(dt);
        std::this_thread::yield();
    }
    return done();
}

}  // namespace tests
