/*
 * Maps three fixed download paths to clip files in one folder, numbered 0 for sunny, 1 for cloudy
 * and 2 for rainy.
 */
#include "game/routes/weather_clip_routes.h"

namespace game {

net::HttpHandler MakeWeatherClipHandler(const std::filesystem::path& clipsFolder) {
    return net::MakeFileAliasHandler({
        {"/Resources/movie_ingame_sunny/V_AppIngame_Sunny_1.mp4", clipsFolder / "weather0.mp4"},
        {"/Resources/movie_ingame_cloudy/V_AppIngame_Cloudy_1.mp4", clipsFolder / "weather1.mp4"},
        {"/Resources/movie_ingame_rainy/V_AppIngame_Rainy_1.mp4", clipsFolder / "weather2.mp4"},
    });
}

}  // namespace game
