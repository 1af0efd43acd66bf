#pragma once
// What the game hands to the platform's share sheet, and where shared pictures are written.

#include <filesystem>
#include <functional>
#include <string>

#include "engine/platform/share_sheet.h"

namespace engine {
class World;
}

namespace game {

// Writes "Share result: <outcome>, selected app: <app id>" to the log.
engine::ShareCallback ShareResultLogger();

// Opens the share sheet of the world's platform with the request; false (logged) without one.
// The outcome is logged, then handed to `then` when one is given.
bool OpenShareSheet(engine::World& world, const engine::ShareRequest& request,
                    std::function<void(engine::ShareOutcome)> then = {});

// The persistent data folder joined with `fileName`; empty (logged) when the world has no
// platform services.
std::filesystem::path PersistentDataPath(engine::World& world, const std::string& fileName);

}  // namespace game
