#pragma once
// SparklerParticle: one stage group of the stream-synchronised sparkler. Its animation plays the
// stage and calls three hooks: at 80 % the sparkler moves on, at 100 % the group switches
// itself off, and on the group that ends a burn the end of the sparkler.

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class SparklerManager;

class SparklerParticle : public engine::Component {
public:
    static constexpr const char* HOOK_80 = "EndParticle80";
    static constexpr const char* HOOK_100 = "EndParticle100";
    static constexpr const char* HOOK_END = "EndSparkler";
    static constexpr const char* SPEED = "Speed";

    engine::Ref<SparklerManager> SparklerManager_;   // found on the parent of the parent
    engine::Ref<engine::Animator> Animator_;         // found on this object, then switched off
    engine::Ref<engine::GameObject> Particle_;       // the group's particle object
    engine::Ref<engine::GameObject> ResetPosObject;  // moved back to the origin; may be empty

    void Start() override;
    bool OnAnimationEvent(const std::string& hook) override;

    void SetAnimSpeed(float speed);
    void EndParticle80();
    void EndParticle100();
    void EndSparkler();

    // The manager may start a group before the group's own start-up has run.
    engine::Animator* FindAnimator();
    SparklerManager* FindManager();
};

}  // namespace game
