#pragma once
// The small records that describe one sparkler's networked state on a screen.

#include <memory>

#include "game/sparkler/sparkler_state.h"

namespace game {

// The look number. -1: none chosen yet, and in a message "keep the look you have".
struct SparklerRandomInfo {
    int32_t ColorIndex = -1;
};

struct SparklerNetworkInfo {
    SPARKLER_STATE CurrentState = STATE0_NONE;
    // Position inside the current animation state as a fraction of its length; resumes an
    // animation at the same point on another screen.
    float AnimationTime = 0;
    std::shared_ptr<SparklerRandomInfo> SparklerRandomInfo_ =
        std::make_shared<SparklerRandomInfo>();

    int32_t ColorIndex() const {
        return SparklerRandomInfo_ ? SparklerRandomInfo_->ColorIndex : -1;
    }
};

// Particle figures of one stage; only Speed is read (by the stream-synchronised sparkler).
struct SparklerInfo {
    float Duration = 0;
    float Lifetime = 0;
    float RateOverTime = 0;
    float Speed = 0;
};

}  // namespace game
