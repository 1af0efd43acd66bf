/*
 * Resolves the weather folder and loads the table and icons from it; the files are read again on
 * each call, as nothing is kept here.
 */
#include "game/weather/data/weather_assets.h"

#include "engine/core/world.h"
#include "engine/platform/file_util.h"
#include "engine/platform/platform_services.h"

namespace game {

std::filesystem::path WeatherAssetsFolder() {
    engine::World* world = engine::World::Current();
    auto* platform = world ? world->GetService<engine::PlatformServices>() : nullptr;
    // Without a world or its platform services the folder is searched for instead, so a path can
    // be had with no world running.
    return (platform ? platform->paths.AssetsFolder() : engine::Paths::FindAssetsFolder()) /
           "weather";
}

std::shared_ptr<engine::TextAsset> LoadDefaultWeatherTable() {
    return engine::TextAsset::Load((WeatherAssetsFolder() / "default_weather.csv").string());
}

std::vector<std::shared_ptr<engine::Sprite>> LoadWeatherIcons() {
    std::vector<std::shared_ptr<engine::Sprite>> icons;
    for (const char* name : {"icon_sunny.png", "icon_cloudy.png", "icon_rainy.png"}) {
        std::shared_ptr<engine::Sprite> sprite;
        if (auto bytes = engine::ReadFileText(WeatherAssetsFolder() / name)) {
            auto texture = std::make_shared<engine::Texture2D>();
            if (texture->LoadImage(
                    {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}))
                sprite = engine::Sprite::FromTexture(texture);
        }
        // Pushed even when null, so positions keep their meaning: if only the cloudy file fails,
        // the list is sunny, null, rainy.
        icons.push_back(sprite);
    }
    return icons;
}

}  // namespace game
