#pragma once
// SparklerMaterial: a spare stick beside the hand wears a random material of its own list.
// The respawn draws the fresh sparkler's material from the same list's length.

#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace game {

class SparklerMaterial : public engine::Component {
public:
    int MaterialID = -1;
    std::vector<engine::MaterialPtr> SparklerMaterials_;

    void Start() override;
};

}  // namespace game
