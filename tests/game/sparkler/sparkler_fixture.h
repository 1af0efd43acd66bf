#pragma once
// A world with the sparkler scene pieces: the look table and the "Sparkler" prefab registered
// on its room client.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "net/client/network_view.h"
#include "net/client/room_client.h"
#include "scenes/sparkler/sparkler_prefab.h"
#include "tests/support/frame_driver.h"

namespace game::test {

inline void RegisterSparkler(net::IRoomClient& client) {
    client.Prefabs().Register(scenes::SPARKLER_PREFAB, [](engine::World& w, const std::string&) {
        return scenes::BuildSparkler(w);
    });
}

// Runs frames of `dt` until `done` holds or `seconds` of game time have passed.
template <class F>
bool RunUntil(engine::World& world, F done, float seconds, float dt = 0.05f) {
    return tests::RunUntil(world, done, seconds, dt);
}

inline bool StagePlaying(const SparklerController& s, int slot) {
    const auto& group = s.StateSparklers.at(slot);
    return group && group->gameObject()->activeSelf() && group->Animator_ &&
           group->Animator_->enabled() && group->ParticleSystem_ &&
           group->ParticleSystem_->activeSelf();
}

}  // namespace game::test
