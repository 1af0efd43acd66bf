/*
 * Sets this object's height from its parent's each frame, keeping x and z; Start first overwrites
 * the working limits with the _App values.
 */
#include "game/sparkler/hand/hold_screen_object.h"

namespace game {

void HoldScreenObject::Start() {
    auto* parent = transform()->parent();
    Sparkler_ = parent ? parent->gameObject() : nullptr;
    MaxPositionY = MaxPositionY_App;
    FirstPositionY = FirstPositionY_App;
}

void HoldScreenObject::Update() {
    if (!Sparkler_) return;
    float sparklerY = Sparkler_->transform()->position().y;
    engine::Vector3 p = transform()->position();
    // With the defaults both branches meet at 1.3 (-0.8 + 2.1), so the height doesn't jump at the
    // threshold.
    p.y = sparklerY >= UpperValue ? MaxPositionY : sparklerY - FirstPositionY;
    transform()->SetPosition(p);
}

}  // namespace game
