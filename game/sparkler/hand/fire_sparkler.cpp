/*
 * Lights a sparkler through contact with another tip, timed by TotalTime: entering sets it to 0,
 * each physics step in contact adds to it, and passing FireTime calls Fire on the parent's
 * controller. Update switches the tip's sphere on and off with the burning state of
 * SparklerController_.
 */
#include "game/sparkler/hand/fire_sparkler.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/sparkler/sparkler_controller.h"

namespace game {

namespace {

bool IsTip(engine::Collider* other) {
    return other && other->gameObject()->CompareTag(FireSparkler::SPARKLER_TAG);
}

}  // namespace

void FireSparkler::PlayUntilFire(engine::GameObject* object) {
    auto* tip = object ? object->GetComponentInChildren<FireSparkler>(true) : nullptr;
    if (tip && tip->UntilFire_) tip->UntilFire_->Play();
}

void FireSparkler::StopUntilFire(engine::GameObject* object) {
    auto* tip = object ? object->GetComponentInChildren<FireSparkler>(true) : nullptr;
    if (tip && tip->UntilFire_) tip->UntilFire_->Stop();
}

void FireSparkler::Update() {
    if (SparklerController_ && SphereCollider_)
        SphereCollider_->SetEnabled(SparklerController_->IsBurning());
}

void FireSparkler::OnTriggerEnter(engine::Collider* other) {
    if (!IsTip(other)) return;
    TotalTime = 0;
    if (UntilFire_) UntilFire_->Play();
}

void FireSparkler::OnTriggerStay(engine::Collider* other) {
    if (!(TotalTime >= 0) || !IsTip(other)) return;
    TotalTime += world().time().fixedDeltaTime;
    if (TotalTime <= FireTime) return;
    auto* parent = transform()->parent();
    if (auto* own = parent ? parent->gameObject()->GetComponent<SparklerController>() : nullptr) {
        if (UntilFire_) UntilFire_->Stop();
        own->Fire();
    }
    // Below 0 the stay handler returns at once, so one contact calls Fire at most once.
    TotalTime = -1;
}

// TotalTime keeps its value here; the next enter restarts it from 0, so short touches don't add
// up.
void FireSparkler::OnTriggerExit(engine::Collider* other) {
    if (IsTip(other) && UntilFire_) UntilFire_->Stop();
}

}  // namespace game
