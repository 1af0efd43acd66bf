/*
 * Connects the game to the sharing and storage parts of the world's PlatformServices. It opens the
 * share sheet with a callback that logs the outcome, and builds paths in the data folder. When the
 * services are not there, the caller gets a result it can test: false or an empty path.
 */
#include "game/capture/share/share_sheet_request.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"

namespace game {

engine::ShareCallback ShareResultLogger() {
    return [](engine::ShareOutcome outcome, const std::string& appId) {
        engine::Log::Info(std::string("Share result: ") + engine::ToString(outcome) +
                          ", selected app: " + appId);
    };
}

bool OpenShareSheet(engine::World& world, const engine::ShareRequest& request,
                    std::function<void(engine::ShareOutcome)> then) {
    auto* platform = world.GetService<engine::PlatformServices>();
    if (!platform || !platform->shareSheet) {
        engine::Log::Warning("Share: no share sheet in this world; nothing shared");
        return false;
    }
    // The callback owns the logger and `then`, so both outlast this call if the sheet answers
    // later; whatever `then` refers to must live as long.
    platform->shareSheet->Share(
        request, [log = ShareResultLogger(), then = std::move(then)](engine::ShareOutcome outcome,
                                                                     const std::string& appId) {
            log(outcome, appId);
            if (then) then(outcome);
        });
    // True means the request was handed over, not that the player shared anything.
    return true;
}

std::filesystem::path PersistentDataPath(engine::World& world, const std::string& fileName) {
    auto* platform = world.GetService<engine::PlatformServices>();
    if (!platform) {
        engine::Log::Warning("No platform services: no persistent data folder for " + fileName);
        return {};
    }
    // `fileName` should be relative, since joining an absolute path would discard the folder.
    return platform->paths.DataFolder() / fileName;
}

}  // namespace game
