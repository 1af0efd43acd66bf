#pragma once
// SparklerParticleInfo: one stage group of a sparkler. Its animation plays the stage and calls
// three hooks on it: at 80 % the sparkler moves on to the next stage, at 100 % the group
// switches itself off, and on the group that ends a burn the end of the sparkler.
//
//   idle:     object active, animation off, particle object inactive (start-up, Reset)
//   playing:  animation on, particle object active (StartFire)
//   finished: animation off, particle object and the group's own object inactive (100 % hook)

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"
#include "game/sparkler/sparkler_base_param.h"

namespace game {

class SparklerController;

class SparklerParticleInfo : public engine::Component {
public:
    static constexpr const char* HOOK_80 = "EndParticle80";
    static constexpr const char* HOOK_100 = "EndParticle100";
    static constexpr const char* HOOK_END = "EndSparkler";
    static constexpr const char* PATTERN = "Pattern";
    static constexpr const char* SPEED = "Speed";

    engine::Ref<SparklerController> SparklerController_;
    engine::Ref<engine::GameObject> ParticleSystem_;  // activated while the stage plays
    engine::Ref<engine::Animator> Animator_;
    engine::Ref<engine::ParticleSystem> MainParticleSystem_;
    engine::Ref<engine::ParticleSystem> LongParticleSystem_;
    engine::Ref<engine::ParticleSystem> GlowParticleSystem_;  // no trails
    engine::Ref<engine::ParticleSystem> ShortParticleSystem_;
    engine::Ref<engine::ParticleSystem> SubParticleSystem_;

    void Start() override;
    bool OnAnimationEvent(const std::string& hook) override;

    void Reset();
    // Plays the stage from normalized time min(AnimationTime, 1).
    void StartFire(float AnimationTime);
    // 0 while the animation is off, else the normalized time of its current state.
    float GetCurrentAnimationTime() const;
    void SetAnimationSpeed(float Speed);
    void SetSparklerEmmition(int Pattern);
    void SetParticleParam(const SparklerBaseParam& param);

    void EndParticle80();
    void EndParticle100();
    void EndSparkler();

private:
    void SetParticlesActive(bool active);
};

}  // namespace game
