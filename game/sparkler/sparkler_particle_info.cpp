/*
 * Plays one stage of the burn and reports its progress to the sparkler that owns it. StartFire
 * switches particles and animation on; the animation then calls back by name through
 * OnAnimationEvent, which leads to the next stage, to switching this group off or to the end of
 * the sparkler. Reset returns to idle but does not reactivate the group's own object after the 100
 * % hook, so the caller must do that first, as the controller's ResetStages does. Missing
 * animators, particle systems or controllers are skipped.
 */
#include "game/sparkler/sparkler_particle_info.h"

#include <algorithm>

#include "game/sparkler/sparkler_controller.h"

namespace game {

namespace {

// The alpha test decides for the whole colour: (1, 0.5, 0, 0) changes nothing, while the same
// colour with alpha 0.01 replaces the start colour.
void ApplyColours(engine::ParticleSystem* system, engine::Color start, const GradientRef* trail) {
    if (!system) return;
    // Alpha exactly 0 means "keep the system's own start colour".
    if (start.a != 0) system->main.startColor = engine::MinMaxGradient(start);
    // A missing gradient (the all-zero record of a bad look) leaves the trail colours alone.
    if (trail && *trail) system->trails.colorOverTrail = engine::MinMaxGradient(**trail);
}

}  // namespace

void SparklerParticleInfo::Start() {
    Reset();
}

// The comma runs the hook and then yields true, meaning the event was handled. An unknown name
// gives false.
bool SparklerParticleInfo::OnAnimationEvent(const std::string& hook) {
    if (hook == HOOK_80) return EndParticle80(), true;
    if (hook == HOOK_100) return EndParticle100(), true;
    if (hook == HOOK_END) return EndSparkler(), true;
    return false;
}

void SparklerParticleInfo::SetParticlesActive(bool active) {
    if (ParticleSystem_) ParticleSystem_->SetActive(active);
}

void SparklerParticleInfo::Reset() {
    if (Animator_) Animator_->SetEnabled(false);
    SetParticlesActive(false);
}

// The particles start even without an animator, but then no animation drives the hooks, so the
// group stays on until Reset.
void SparklerParticleInfo::StartFire(float AnimationTime) {
    SetParticlesActive(true);
    if (!Animator_) return;
    Animator_->SetEnabled(true);
    const engine::AnimatorState* state = Animator_->currentState();
    // Replays the state the animator is already in, so no state name is fixed here. A late time of
    // 1.3 starts at 1, the end of the stage; a negative time is passed on as it is.
    if (state) Animator_->Play(state->name, 0, std::min(AnimationTime, 1.0f));
}

float SparklerParticleInfo::GetCurrentAnimationTime() const {
    if (!Animator_ || !Animator_->enabled()) return 0;
    return Animator_->GetCurrentAnimatorStateInfo(0).normalizedTime;
}

void SparklerParticleInfo::SetAnimationSpeed(float Speed) {
    if (Animator_) Animator_->SetFloat(SPEED, Speed);
}

void SparklerParticleInfo::SetSparklerEmmition(int Pattern) {
    if (Animator_) Animator_->SetInteger(PATTERN, Pattern);
}

// Recolours the systems from one stage entry of a look. The all-zero entry passes through without
// changing them.
void SparklerParticleInfo::SetParticleParam(const SparklerBaseParam& param) {
    ApplyColours(MainParticleSystem_.get(), param.MainStartColor, &param.MainTrailGradient);
    ApplyColours(LongParticleSystem_.get(), param.LongStartColor, &param.LongTrailGradient);
    ApplyColours(GlowParticleSystem_.get(), param.GlowStartColor, nullptr);
    ApplyColours(ShortParticleSystem_.get(), param.ShortStartColor, &param.ShortTrailGradient);
    ApplyColours(SubParticleSystem_.get(), param.SubStartColor, &param.SubTrailGradient);
    // Forks of the forks (matsuba's twigs) take the same colours, unless they inherit them.
    if (engine::ParticleSystem* sub = SubParticleSystem_.get())
        for (const auto& e : sub->subEmitters.emitters)
            if (e.system && e.system.get() != sub && !(e.properties & engine::InheritColor))
                ApplyColours(e.system.get(), param.SubStartColor, &param.SubTrailGradient);
}

// This group is not stopped here: it plays on until EndParticle100, so its last fifth can overlap
// the stage that follows.
void SparklerParticleInfo::EndParticle80() {
    if (SparklerController_) SparklerController_->FireNext();
}

void SparklerParticleInfo::EndParticle100() {
    if (Animator_) Animator_->SetEnabled(false);
    SetParticlesActive(false);
    gameObject()->SetActive(false);
}

void SparklerParticleInfo::EndSparkler() {
    if (SparklerController_) SparklerController_->EndSparkler();
}

}  // namespace game
