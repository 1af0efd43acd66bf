#pragma once
// CandleManager: on the candle's flame. A sparkler tip held in the flame for FireTime seconds
// of contact lights its sparkler.

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {
class BoxCollider;
class Collider;
}  // namespace engine

namespace game {

class CandleManager : public engine::Component {
public:
    static constexpr const char* SPARKLER_TAG = "Sparkler";
    // The flame stays cold this long (real time) after the scene starts.
    static constexpr float ARM_DELAY = 2;

    float FireTime = 0.5f;
    // Contact time of the tip in the flame; -1 while disarmed (until a tip enters again).
    float TotalTime = -1;
    engine::Ref<engine::BoxCollider> BoxCollider_;

    void Start() override;
    // The candle is offered and shows its flame (armed only then).
    bool Offered() const;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace game
