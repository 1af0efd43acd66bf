#pragma once
// The game downloads its three weather background clips from the download server under the
// asset names of the original bundles; a server answers them from the shipped clips.

#include <filesystem>

#include "net/server/http.h"

namespace game {

// "/Resources/movie_ingame_sunny/V_AppIngame_Sunny_1.mp4", ..._cloudy/..., ..._rainy/...,
// answered from `clipsFolder`/weather0.mp4, weather1.mp4 and weather2.mp4.
net::HttpHandler MakeWeatherClipHandler(const std::filesystem::path& clipsFolder);

}  // namespace game
