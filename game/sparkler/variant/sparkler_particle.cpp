/*
 * Turns named animation events on one stage group into calls on the manager two levels up in the
 * hierarchy, or into switching the group off. The animator and the manager are found on first use
 * and cached; a failed lookup is tried again on the next call, and the call that needed it does
 * nothing.
 */
#include "game/sparkler/variant/sparkler_particle.h"

#include "engine/core/transform.h"
#include "game/sparkler/variant/sparkler_manager.h"

namespace game {

engine::Animator* SparklerParticle::FindAnimator() {
    if (!Animator_) Animator_ = GetComponent<engine::Animator>();
    return Animator_.get();
}

SparklerManager* SparklerParticle::FindManager() {
    if (!SparklerManager_) {
        engine::Transform* parent = transform()->parent();
        engine::Transform* grandParent = parent ? parent->parent() : nullptr;
        if (grandParent)
            SparklerManager_ = grandParent->gameObject()->GetComponent<SparklerManager>();
    }
    return SparklerManager_.get();
}

void SparklerParticle::Start() {
    FindManager();
    if (engine::Animator* animator = FindAnimator()) animator->SetEnabled(false);
}

bool SparklerParticle::OnAnimationEvent(const std::string& hook) {
    // The comma expression runs the handler and then yields true, so the caller learns that the
    // hook was handled; an unknown name gives false.
    if (hook == HOOK_80) return EndParticle80(), true;
    if (hook == HOOK_100) return EndParticle100(), true;
    if (hook == HOOK_END) return EndSparkler(), true;
    return false;
}

void SparklerParticle::SetAnimSpeed(float speed) {
    if (engine::Animator* animator = FindAnimator()) animator->SetFloat(SPEED, speed);
}

void SparklerParticle::EndParticle80() {
    if (SparklerManager* manager = FindManager()) manager->FireNext();
}

void SparklerParticle::EndParticle100() {
    gameObject()->SetActive(false);
}

void SparklerParticle::EndSparkler() {
    if (SparklerManager* manager = FindManager()) manager->EndSparkler();
}

}  // namespace game
