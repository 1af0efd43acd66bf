#include "game/weather/weather_setup.h"

#include <charconv>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/file_util.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/sprite.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_loader.h"

namespace game {
namespace {

std::shared_ptr<engine::Sprite> LoadIcon(const std::filesystem::path& file) {
    auto bytes = engine::ReadFileText(file);
    if (!bytes) return nullptr;
    auto texture = std::make_shared<engine::Texture2D>();
    if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()})) return nullptr;
    return engine::Sprite::FromTexture(texture);
}

void LoadCityTable(GameInstance& gi, const std::filesystem::path& file) {
    auto text = engine::ReadFileText(file);
    if (!text) return;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto comma = line.rfind(',');
        if (comma == std::string::npos) continue;
        int32_t id = 0;
        const char* first = line.data() + comma + 1;
        const char* last = line.data() + line.size();
        auto [end, ec] = std::from_chars(first, last, id);
        if (ec != std::errc() || end != last) continue;
        gi.CityIDMaps.list.emplace_back(line.substr(0, comma), id);
    }
    gi.CityIDMaps.table.reset();
}

}  // namespace

std::filesystem::path WeatherAssetsFolder() {
    engine::World* world = engine::World::Current();
    auto* platform = world ? world->GetService<engine::PlatformServices>() : nullptr;
    return (platform ? platform->paths.AssetsFolder() : engine::Paths::FindAssetsFolder()) / "weather";
}

void SetUpWeather(GameInstance& gi) {
    std::filesystem::path folder = WeatherAssetsFolder();
    if (!gi.Loader) {
        WeatherLoader* loader = gi.gameObject()->GetComponent<WeatherLoader>();
        if (!loader) loader = gi.gameObject()->AddComponent<WeatherLoader>();
        gi.Loader = loader;
    }
    if (!gi.Loader->DefaultWeatherData)
        gi.Loader->DefaultWeatherData = engine::TextAsset::Load((folder / "default_weather.csv").string());
    if (gi.WeatherIcons.size() < 3) {
        gi.WeatherIcons.clear();
        for (const char* name : {"icon_sunny.png", "icon_cloudy.png", "icon_rainy.png"})
            gi.WeatherIcons.push_back(LoadIcon(folder / name));
    }
    if (gi.CityIDMaps.list.empty()) LoadCityTable(gi, folder / "city_ids.csv");
}

}  // namespace game
