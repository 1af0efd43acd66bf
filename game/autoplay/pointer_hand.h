#pragma once
// The scripted player's hand on the screen: a queue of pointer and keyboard actions written
// into the world's raw input one frame at a time, so every press and release is a frame edge
// the game sees exactly as it sees a person's.

#include <deque>
#include <string>

#include "engine/core/math.h"

namespace engine {
class World;
}

namespace game::autoplay {

class PointerHand {
public:
    explicit PointerHand(engine::World& world) : world_(world) {}

    // Each call queues actions; Busy() until they have all been written.
    void Click(engine::Vector2 point);
    void Press(engine::Vector2 point);
    void Release();
    // Moves the held (or hovering) pointer to `point` in steps of at most `maxStep` pixels a frame.
    void MoveTo(engine::Vector2 point, float maxStep = 1e9f);
    // A tap by a second finger (the first stays where it is): for buttons while holding.
    void TapWithSecondFinger(engine::Vector2 point);
    void Type(const std::string& utf8);
    void PressKey(const std::string& key);
    void Wait(int frames);

    bool Busy() const { return !queue_.empty(); }
    bool IsDown() const { return down_; }
    engine::Vector2 Position() const { return position_; }

    // Writes the next action into the world's input; call once before each frame.
    void BeforeFrame();

private:
    enum class Kind { Move, Down, Up, Text, KeyDown, KeyUp, TouchDown, TouchUp, Wait };
    struct Action {
        Kind kind;
        engine::Vector2 point{};
        std::string text{};
        float maxStep = 1e9f;
        int frames = 1;
    };

    engine::World& world_;
    std::deque<Action> queue_;
    engine::Vector2 position_;
    bool down_ = false;
};

}  // namespace game::autoplay
