#include "game/sparkler/hand/candle_manager.h"

#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "game/sparkler/hand/fire_sparkler.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/sparkler_controller.h"

namespace game {

namespace {

// The tip's sparkler: the controller on the parent of the tip object.
SparklerController* ParentSparkler(engine::GameObject* tip) {
    auto* parent = tip->transform()->parent();
    return parent ? parent->gameObject()->GetComponent<SparklerController>() : nullptr;
}

bool IsTip(engine::Collider* other) {
    return other && other->gameObject()->CompareTag(CandleManager::SPARKLER_TAG);
}

}  // namespace

bool CandleManager::Offered() const {
    auto* hand = world().FindObjectOfType<PlayerController>();
    // A candle without a hand to offer it stands lit by itself.
    if (!hand) return true;
    if (hand->CandleStatus != CANDLE2_OFFERED) return false;
    // Offered and faded in: the hand plays the flame once the candle shows.
    auto* flame = gameObject()->GetComponentInChildren<engine::ParticleSystem>(true);
    return !flame || flame->isPlaying();
}

void CandleManager::Start() {
    if (!BoxCollider_) return;
    BoxCollider_->SetEnabled(false);
    // The flame warms up cold; after that it only arms while the candle is offered and shows
    // (a room entered while someone burns has the candle gone, and the hand lights it later).
    engine::Ref<CandleManager> self(this);
    world()
        .Tweens()
        .DelayedCall(ARM_DELAY,
                     [self] {
                         if (self && self->BoxCollider_ && self->Offered())
                             self->BoxCollider_->SetEnabled(true);
                     })
        .SetLink(gameObject());
}

void CandleManager::OnTriggerEnter(engine::Collider* other) {
    if (!IsTip(other)) return;
    TotalTime = 0;
    auto* sparkler = ParentSparkler(other->gameObject());
    if (sparkler && sparkler->CurrentState() <= STATE0_NONE)
        FireSparkler::PlayUntilFire(other->gameObject());
}

void CandleManager::OnTriggerStay(engine::Collider* other) {
    if (!(TotalTime >= 0) || !IsTip(other)) return;
    TotalTime += world().time().fixedDeltaTime;
    if (TotalTime <= FireTime) return;
    if (auto* sparkler = ParentSparkler(other->gameObject())) sparkler->Fire();
    FireSparkler::StopUntilFire(other->gameObject());
    TotalTime = -1;
}

void CandleManager::OnTriggerExit(engine::Collider* other) {
    if (IsTip(other)) FireSparkler::StopUntilFire(other->gameObject());
}

}  // namespace game
