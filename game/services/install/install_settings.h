#pragma once
// The game's view of the install config (engine::InstallConfig): where the outside services
// are. The file, yomibi.toml:
//
//   [weather]
//   host = "https://api.openweathermap.org"
//   key = "0123456789abcdef0123456789abcdef"   # or YOMIBI_WEATHER_KEY in the environment
//   [sheet]
//   host = "http://127.0.0.1:7350"
//   document = "..."                  # the spreadsheet document identifier
//   [download]
//   server = "http://127.0.0.1:7350/"  # "Resources/..." and "AssetBundleResources/..." below it
//   [tweet]
//   host = "https://twitter.com"
//   download_link = "..."             # the link in the post text; empty: the store page
//   [store]
//   host = "https://play.google.com"
//   package = "..."
//   [room]
//   server = "ws://127.0.0.1:7350"
//
// Every entry is optional. The sheet host, the download server and the room server default to
// the embedded backend on loopback (UseEmbeddedBackend points them at its real port). The
// weather key is a secret: it is registered with the log's masking and never written anywhere.
//
//   InstallSettings settings(platform->config);
//   web.Get(settings.WeatherBaseUrl() + ...);
//
// The view holds no values of its own: every read and write goes to the config it views.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/install_config.h"

namespace game {

class InstallSettings {
public:
    static constexpr int DEFAULT_BACKEND_PORT = 7350;
    static constexpr const char* DEFAULT_TWEET_HOST = "https://twitter.com";

    // engine::InstallConfig::Load, then YOMIBI_WEATHER_KEY over the file's key. Unknown
    // entries, a key other users can read and a key of the wrong shape are logged.
    static engine::InstallConfig Load(
        const std::filesystem::path& configFolder,
        const std::optional<std::filesystem::path>& flagPath = std::nullopt);

    explicit InstallSettings(engine::InstallConfig& config) : config_(&config) {}

    std::string WeatherHost() const;
    std::string WeatherKey() const;
    std::string SheetHost() const;
    std::string SheetDocumentId() const;
    // Always ends in "/": paths are appended to it.
    std::string DownloadServer() const;
    std::string TweetHost() const;
    std::string TweetDownloadLink() const;
    std::string StoreHost() const;
    std::string StorePackageId() const;
    std::string RoomServer() const;
    // True when the file names a room server.
    bool HasRoomServer() const;

    void SetWeatherHost(std::string host);
    void SetWeatherKey(std::string key);
    void SetSheetHost(std::string host);
    void SetSheetDocumentId(std::string id);
    void SetDownloadServer(std::string server);
    void SetTweetDownloadLink(std::string link);

    // Points the version sheet and the downloads, where the file names neither, at a
    // backend's HTTP side ("http://host:port").
    void UseBackendHttp(const std::string& http);
    // The same for an embedded backend on this loopback port, and the room server too.
    void UseEmbeddedBackend(int port);

    // The current-weather endpoint: the host followed by "/data/2.5/weather/".
    std::string WeatherBaseUrl() const;
    // The link of the post text: TweetDownloadLink, or the store page when that is empty.
    std::string DownloadLink() const;
    // The store page: host + "/store/apps/details?id=" + package.
    std::string StorePageUrl() const;
    // An address on the room server's HTTP side: `path` ("/site/...") on its host ("ws://h:p"
    // becomes "http://h:p"). Empty when no room server is set.
    std::string RoomServerWebUrl(std::string_view path) const;
    // A page of the game's own web site there: "/site/" + page.
    std::string SitePageUrl(std::string_view page = "") const;

private:
    engine::InstallConfig* config_;
};

}  // namespace game
