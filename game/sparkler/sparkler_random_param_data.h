#pragma once
// SparklerRandomParamData: the scene's look table. Materials and meshes a stick can wear and
// the looks (colours of every stage). Sparklers look it up by type each time they need it.

#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/sparkler/sparkler_base_param.h"

namespace game {

class SparklerRandomParamData : public engine::Component {
public:
    std::vector<engine::MaterialPtr> Material_;
    std::vector<engine::MeshPtr> Mesh_;
    std::vector<SparklerBaseParams> SparklerBaseParams_;

    // None for an index outside the list.
    engine::MaterialPtr GetMaterial(int Index) const;
    engine::MeshPtr GetMesh(int Index) const;
    // Mesh number `ColorIndex` modulo the mesh count (sign kept): none for a negative look or
    // an empty list.
    engine::MeshPtr GetMeshOfLook(int ColorIndex) const;
    // One stage's colours of look `Index` modulo the look count. A negative look, an empty
    // table or a look without that stage gives the all-zero record (nothing applied).
    SparklerBaseParam GetSparklerBaseParam(int Index, int ParticleIndex) const;
    // The stage's playback factor, slowed in hot weather (the game instance's temperature).
    float GetAnimationSpeed(int Index, int ParticleIndex) const;
    // Emission pattern: Index modulo 2.
    int GetSparklerEmmition(int Index, int ParticleIndex) const;

    // The scene's table, or null.
    static SparklerRandomParamData* Find(engine::World& world);
    // The current world's table, or null.
    static SparklerRandomParamData* Find();
};

}  // namespace game
