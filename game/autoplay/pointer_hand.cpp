/*
 * Turns clicks, drags, typing and key presses into queued actions and plays them into the world's
 * raw input. The calling methods only append to queue_; BeforeFrame takes actions from its front,
 * in the order they were asked for, and is the one place that writes input. position_ and down_
 * therefore tell what has been played, not what is still waiting.
 */
#include "game/autoplay/pointer_hand.h"

#include <cmath>

#include "engine/core/world.h"

namespace game::autoplay {

using engine::Vector2;

// Takes two frames: the instant moves share the first with the button going down, and the release
// comes in the second.
void PointerHand::Click(Vector2 point) {
    MoveTo(point);
    Press(point);
    Release();
}

void PointerHand::Press(Vector2 point) {
    queue_.push_back({Kind::Move, point});
    queue_.push_back({Kind::Down, point});
}

void PointerHand::Release() {
    queue_.push_back({Kind::Up, {}});
}

void PointerHand::MoveTo(Vector2 point, float maxStep) {
    queue_.push_back({Kind::Move, point, {}, maxStep});
}

void PointerHand::TapWithSecondFinger(Vector2 point) {
    queue_.push_back({Kind::TouchDown, point});
    queue_.push_back({Kind::TouchUp, point});
}

void PointerHand::Type(const std::string& utf8) {
    queue_.push_back({Kind::Text, {}, utf8});
}

void PointerHand::PressKey(const std::string& key) {
    queue_.push_back({Kind::KeyDown, {}, key});
    queue_.push_back({Kind::KeyUp, {}, key});
}

void PointerHand::Wait(int frames) {
    queue_.push_back({Kind::Wait, {}, {}, 0, frames});
}

void PointerHand::BeforeFrame() {
    engine::Input& in = world_.input();
    // Moves may take several frames; every other action takes one.
    while (!queue_.empty()) {
        Action& a = queue_.front();
        switch (a.kind) {
            case Kind::Move: {
                const Vector2 d = a.point - position_;
                const float len = std::sqrt(d.x * d.x + d.y * d.y);
                // Copied because pop_front destroys the action that a refers to, and the step is
                // still needed after it.
                const float maxStep = a.maxStep;
                const bool arrived = len <= maxStep;
                // With 10 pixels to go and a step of 4 the pointer advances 4, 4 and then 2,
                // landing exactly on the point. A length of zero counts as arrived, so nothing is
                // divided by it.
                position_ = arrived ? a.point : position_ + d * (maxStep / len);
                if (arrived) queue_.pop_front();
                in.SetPointerPosition(position_);
                // An instant move shares its frame with the next action; a stepped one does not.
                if (arrived && maxStep >= 1e8f) continue;
                return;
            }
            case Kind::Down:
                in.SetPointerPosition(position_);
                in.SetMouseButton(0, true);
                down_ = true;
                break;
            case Kind::Up:
                in.SetMouseButton(0, false);
                down_ = false;
                break;
            case Kind::Text:
                in.AddTextInput(a.text);
                break;
            case Kind::KeyDown:
                in.SetKey(a.text, true);
                break;
            case Kind::KeyUp:
                in.SetKey(a.text, false);
                break;
            case Kind::TouchDown:
                in.SetTouch(1, a.point, true);
                break;
            case Kind::TouchUp:
                in.SetTouch(1, a.point, false);
                break;
            case Kind::Wait:
                // Wait(3) holds the queue for three frames, and Wait(0) still costs one.
                if (--a.frames > 0) return;
                break;
        }
        queue_.pop_front();
        return;
    }
}

}  // namespace game::autoplay
