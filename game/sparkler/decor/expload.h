#pragma once
// Expload: every "Jump" press spawns one more explosion effect at a marker's position.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class Expload : public engine::Component {
public:
    // Builds one instance of the effect (the scene's prefab).
    std::function<engine::GameObject*(engine::World&)> ExploadObj;
    engine::Ref<engine::GameObject> ExploadPos;

    void Update() override;
};

}  // namespace game
