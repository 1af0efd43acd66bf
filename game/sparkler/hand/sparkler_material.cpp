/*
 * On start-up draws a random index into the object's own list and puts that entry on a renderer at
 * or below the object; an empty list leaves MaterialID at -1.
 */
#include "game/sparkler/hand/sparkler_material.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace game {

void SparklerMaterial::Start() {
    if (SparklerMaterials_.empty()) {
        engine::Log::Warning("SparklerMaterial: " + gameObject()->name +
                             " has no materials; keeping its own");
        return;
    }
    MaterialID = world().random().Range(0, static_cast<int>(SparklerMaterials_.size()));
    if (auto* renderer = gameObject()->GetComponentInChildren<engine::Renderer>(true))
        renderer->SetMaterial(SparklerMaterials_[MaterialID]);
}

}  // namespace game
