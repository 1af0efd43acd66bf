#pragma once
// FireSparkler: on every sparkler's tip. A burning tip is a small flame: an unlit tip held
// against it for FireTime seconds of contact lights its own sparkler, also across players.

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {
class Collider;
class SphereCollider;
}  // namespace engine

namespace game {

class SparklerController;

class FireSparkler : public engine::Component {
public:
    static constexpr const char* SPARKLER_TAG = "Sparkler";

    engine::Ref<SparklerController> SparklerController_;
    // The tip's trigger sphere: on exactly while its sparkler burns.
    engine::Ref<engine::SphereCollider> SphereCollider_;
    float FireTime = 0.5f;
    // Contact time; -1 while disarmed.
    float TotalTime = -1;
    // The sizzle while a tip waits to catch fire.
    engine::Ref<engine::AudioSource> UntilFire_;

    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // The sizzle of the first FireSparkler on `object` or below it, if it has one.
    static void PlayUntilFire(engine::GameObject* object);
    static void StopUntilFire(engine::GameObject* object);
};

}  // namespace game
