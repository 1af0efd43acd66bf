#pragma once
// The game's own web page, which its links open: "/site/" (Japanese) and "/site/en/".

#include <filesystem>

#include "net/server/http.h"

namespace game {

// "/site/<file>" from `siteFolder` (the shipped assets/site), "/site/" and "/site/en/" their index.
net::HttpHandler MakeSiteHandler(const std::filesystem::path& siteFolder);

}  // namespace game
