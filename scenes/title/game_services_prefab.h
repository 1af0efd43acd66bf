#pragma once
// The objects that keep one copy across scenes (GameInstance, FadeManager, AudioManager,
// CsvDataManager), filled from the shipped assets. A scene that builds them again loses its
// copies to the keep-one rules, so every scene may call this.

#include <filesystem>

#include "game/services/table_base.h"

namespace engine {
class World;
}

namespace scenes {

void BuildGameServices(engine::World& world);
// The shipped-assets folder of this world (the platform's, else the default search).
std::filesystem::path ShippedAssets(engine::World& world);
// Lines "city,number" of a file into the table's pairs; bad lines are logged and skipped.
void LoadCityIDMaps(const std::filesystem::path& file, game::StringIntTable& table);

}  // namespace scenes
