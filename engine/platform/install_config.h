#pragma once
// The install config: where the outside services are. A small TOML file, yomibi.toml:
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

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

struct InstallConfig {
    static constexpr const char* FILE_NAME = "yomibi.toml";
    static constexpr int DEFAULT_BACKEND_PORT = 7350;

    std::string WeatherHost = "https://api.openweathermap.org";
    std::string WeatherKey;
    std::string SheetHost;
    std::string SheetDocumentId;
    std::string DownloadServer;
    std::string TweetHost = "https://twitter.com";
    std::string TweetDownloadLink;
    std::string StoreHost = "https://play.google.com";
    std::string StorePackageId = "jp.yomibi.sparkler";
    std::string RoomServer;

    InstallConfig();

    // The file named by the flag, else YOMIBI_CONFIG, else configFolder/yomibi.toml; then
    // YOMIBI_WEATHER_KEY over the file's key. A missing file gives the defaults (logged).
    static InstallConfig Load(const std::filesystem::path& configFolder,
                              const std::optional<std::filesystem::path>& flagPath = std::nullopt);
    // The file alone (no environment). Bad lines are logged and skipped.
    static InstallConfig LoadFile(const std::filesystem::path& file);
    static InstallConfig Parse(std::string_view text, std::string_view origin = "config");

    // Points every loopback default the file did not set at an embedded backend on this port.
    void UseEmbeddedBackend(int port);
    // True when the file (or the environment, for the key) set this entry, e.g. "sheet.host".
    bool IsSet(std::string_view entry) const {
        return explicitEntries_.count(std::string(entry)) > 0;
    }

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
    void ApplyEntry(const std::string& entry, const std::string& value);
    std::set<std::string> explicitEntries_;
};

}  // namespace engine
