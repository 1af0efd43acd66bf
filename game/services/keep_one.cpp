/*
 * Settles which tagged object survives scene loads by counting them as each one wakes, with no
 * stored record of the first.
 */
#include "game/services/keep_one.h"

#include "engine/core/world.h"

namespace game {

bool KeepOneByTag(engine::Component& self, const std::string& tag) {
    engine::World& world = self.world();
    if (world.FindGameObjectsWithTag(tag).size() >= 2) {
        world.Destroy(self.gameObject());
        return false;
    }
    world.DontDestroyOnLoad(self.gameObject());
    return true;
}

}  // namespace game
