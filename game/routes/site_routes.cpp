/*
 * Serves the web page's folder under "/site" through the shared prefixed-folder handler.
 */
#include "game/routes/site_routes.h"

namespace game {

net::HttpHandler MakeSiteHandler(const std::filesystem::path& siteFolder) {
    return net::MakePrefixedFolderHandler("/site", siteFolder);
}

}  // namespace game
