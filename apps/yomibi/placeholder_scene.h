#pragma once
// Stand-ins for scenes this build does not carry yet: a screen that names the missing scene
// and a button that goes on to the next scene of the visit, so the game runs end to end with
// whatever scenes exist.

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace yomibi {

// The scenes of a visit in the order a player meets them.
const std::vector<std::string>& VisitSceneOrder();

// Registers a stand-in for every scene of the visit the world lacks. Returns their names.
std::vector<std::string> RegisterPlaceholders(engine::World& world);

}  // namespace yomibi
