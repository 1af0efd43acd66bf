/*
 * Answers what a look number means: its mesh, its stage colours, its playback speed and its
 * emission pattern. Plain list positions outside the range give null, while look numbers are
 * wrapped by the list length first, so a look can exceed the number of entries. Speed and emission
 * come from the shared look rules instead of the lists. Nothing is cached, so a change to the
 * lists shows at the next call.
 */
#include "game/sparkler/sparkler_random_param_data.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"
#include "game/sparkler/look_rules.h"

namespace game {

engine::MaterialPtr SparklerRandomParamData::GetMaterial(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(Material_.size())) return nullptr;
    return Material_[Index];
}

engine::MeshPtr SparklerRandomParamData::GetMesh(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(Mesh_.size())) return nullptr;
    return Mesh_[Index];
}

// With 5 meshes, look 7 gives mesh 2. Look -1 keeps its sign, stays -1 and is turned away by
// GetMesh.
engine::MeshPtr SparklerRandomParamData::GetMeshOfLook(int ColorIndex) const {
    auto slot = LookModulo(ColorIndex, static_cast<int>(Mesh_.size()));
    return slot ? GetMesh(*slot) : nullptr;
}

SparklerBaseParam SparklerRandomParamData::GetSparklerBaseParam(int Index,
                                                                int ParticleIndex) const {
    auto look = LookModulo(Index, static_cast<int>(SparklerBaseParams_.size()));
    // The remainder keeps the sign of the look, so a negative one must stop here before it is used
    // as a vector index.
    if (!look || *look < 0) return {};
    const auto& stages = SparklerBaseParams_[*look].SparklerBaseParam_;
    // The stage is not wrapped: a look with 4 stages answers 0 to 3, and 4 is logged and gives the
    // empty record.
    if (ParticleIndex < 0 || ParticleIndex >= static_cast<int>(stages.size())) {
        engine::Log::Error("SparklerRandomParamData: look " + std::to_string(*look) +
                           " has no stage " + std::to_string(ParticleIndex) +
                           "; its colours are left as they are");
        return {};
    }
    return stages[ParticleIndex];
}

// The temperature is read at each call, so a speed set earlier does not follow the weather until
// it is asked for again.
float SparklerRandomParamData::GetAnimationSpeed(int Index, int ParticleIndex) const {
    // Looked up quietly: without a game instance there is simply no weather yet.
    auto* instance = world().FindObjectOfType<GameInstance>(true);
    return LookAnimationSpeed(Index, ParticleIndex,
                              instance ? instance->Temperature : std::string());
}

// The stage is ignored: the pattern belongs to the look as a whole.
int SparklerRandomParamData::GetSparklerEmmition(int Index, int) const {
    return LookEmission(Index);
}

SparklerRandomParamData* SparklerRandomParamData::Find(engine::World& world) {
    return world.FindObjectOfType<SparklerRandomParamData>();
}

}  // namespace game

namespace game {

SparklerRandomParamData* SparklerRandomParamData::Find() {
    return engine::FindObjectOfType<SparklerRandomParamData>();
}

}  // namespace game
