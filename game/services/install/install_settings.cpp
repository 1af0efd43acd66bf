/*
 * Maps the game's service addresses and keys onto named entries of one engine::InstallConfig, with
 * built-in fallbacks for several of them. Load builds the config, checks it and lays the
 * environment's weather key over it; an InstallSettings is then made over the result. Getters and
 * setters share that one config through a pointer, so a change made through one view shows in the
 * others, and the config must outlive them. The address builders call the getters at each use and
 * so follow later changes.
 */
#include "game/services/install/install_settings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"

namespace game {
namespace {

using engine::Log;

// The part before the dot is the [section] of the file and the part after it the entry, so
// "weather.key" is `key` under [weather].
constexpr std::string_view WEATHER_HOST = "weather.host";
constexpr std::string_view WEATHER_KEY = "weather.key";
constexpr std::string_view SHEET_HOST = "sheet.host";
constexpr std::string_view SHEET_DOCUMENT = "sheet.document";
constexpr std::string_view DOWNLOAD_SERVER = "download.server";
constexpr std::string_view TWEET_HOST = "tweet.host";
constexpr std::string_view TWEET_DOWNLOAD_LINK = "tweet.download_link";
constexpr std::string_view STORE_HOST = "store.host";
constexpr std::string_view STORE_PACKAGE = "store.package";
constexpr std::string_view ROOM_SERVER = "room.server";

// WarnOfUnknownEntries compares the config with this list, so a new entry must be added here too,
// or setting it logs a warning that it is ignored.
constexpr std::string_view ENTRIES[] = {
    WEATHER_HOST, WEATHER_KEY,         SHEET_HOST, SHEET_DOCUMENT, DOWNLOAD_SERVER,
    TWEET_HOST,   TWEET_DOWNLOAD_LINK, STORE_HOST, STORE_PACKAGE,  ROOM_SERVER,
};

// The version sheet's document is the embedded backend's own unless the file names one.
constexpr const char* DEFAULT_SHEET_DOCUMENT = "yomibi-local-version-sheet-00000000000000000";

std::string LoopbackHttp(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string LoopbackRoomServer(int port) {
    return "ws://127.0.0.1:" + std::to_string(port);
}

// Tests the shape only. An uppercase digit such as 'A' fails, and Load then warns but keeps the
// key.
bool LooksLikeWeatherKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ReadableByOthers(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::perms perms = fs::status(file, error).permissions();
    // A failed status query can report perms::unknown, whose bits include both read masks, so the
    // error is tested first and counts as not readable.
    return !error && (perms & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none;
}

std::string WithoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

void WarnOfUnknownEntries(const engine::InstallConfig& config) {
    for (const std::string& entry : config.SetEntries())
        if (std::find(std::begin(ENTRIES), std::end(ENTRIES), entry) == std::end(ENTRIES))
            Log::Warning("Install config: unknown entry " + entry + " ignored");
}

}  // namespace

engine::InstallConfig InstallSettings::Load(const std::filesystem::path& configFolder,
                                            const std::optional<std::filesystem::path>& flagPath) {
    engine::InstallConfig config = engine::InstallConfig::Load(configFolder, flagPath);
    WarnOfUnknownEntries(config);
    config.MarkSecret(WEATHER_KEY);
    // Tested before the environment's key is applied, so the warning concerns the key that was
    // loaded, not the one from the variable.
    if (!config.Get(WEATHER_KEY).empty() && ReadableByOthers(config.Source()))
        Log::Warning("Install config " + config.Source().string() +
                     " holds the weather key and is readable by other users; "
                     "restrict it (chmod 600) or pass the key in YOMIBI_WEATHER_KEY");
    // An empty variable counts as unset, so it cannot wipe the loaded key.
    if (const char* key = std::getenv("YOMIBI_WEATHER_KEY"); key && *key)
        config.Set(WEATHER_KEY, key);
    // Read back after the override, so the checks below look at the key that will be used.
    const std::string key = config.Get(WEATHER_KEY);
    if (key.empty())
        Log::Info("No weather key configured; the weather falls back to the default table");
    else if (!LooksLikeWeatherKey(key))
        Log::Warning(
            "The weather key is not 32 lowercase hexadecimal characters; "
            "the weather service will likely refuse it");
    return config;
}

std::string InstallSettings::WeatherHost() const {
    return config_->Get(WEATHER_HOST, "https://api.openweathermap.org");
}
std::string InstallSettings::WeatherKey() const {
    return config_->Get(WEATHER_KEY);
}
std::string InstallSettings::SheetHost() const {
    return config_->Get(SHEET_HOST, LoopbackHttp(DEFAULT_BACKEND_PORT));
}
std::string InstallSettings::SheetDocumentId() const {
    return config_->Get(SHEET_DOCUMENT, DEFAULT_SHEET_DOCUMENT);
}
std::string InstallSettings::DownloadServer() const {
    std::string server = config_->Get(DOWNLOAD_SERVER, LoopbackHttp(DEFAULT_BACKEND_PORT) + "/");
    if (!server.empty() && server.back() != '/') server += '/';
    return server;
}
std::string InstallSettings::TweetHost() const {
    return config_->Get(TWEET_HOST, DEFAULT_TWEET_HOST);
}
std::string InstallSettings::TweetDownloadLink() const {
    return config_->Get(TWEET_DOWNLOAD_LINK);
}
std::string InstallSettings::StoreHost() const {
    return config_->Get(STORE_HOST, "https://play.google.com");
}
std::string InstallSettings::StorePackageId() const {
    return config_->Get(STORE_PACKAGE, "jp.yomibi.sparkler");
}
std::string InstallSettings::RoomServer() const {
    return config_->Get(ROOM_SERVER, LoopbackRoomServer(DEFAULT_BACKEND_PORT));
}
bool InstallSettings::HasRoomServer() const {
    // Asks the config itself, because RoomServer() falls back to the loopback address and so
    // cannot tell a configured server from the default.
    return config_->IsSet(ROOM_SERVER);
}

void InstallSettings::SetWeatherHost(std::string host) {
    config_->Set(WEATHER_HOST, std::move(host));
}
void InstallSettings::SetWeatherKey(std::string key) {
    config_->Set(WEATHER_KEY, std::move(key));
}
void InstallSettings::SetSheetHost(std::string host) {
    config_->Set(SHEET_HOST, std::move(host));
}
void InstallSettings::SetSheetDocumentId(std::string id) {
    config_->Set(SHEET_DOCUMENT, std::move(id));
}
void InstallSettings::SetDownloadServer(std::string server) {
    config_->Set(DOWNLOAD_SERVER, std::move(server));
}
void InstallSettings::SetTweetDownloadLink(std::string link) {
    config_->Set(TWEET_DOWNLOAD_LINK, std::move(link));
}

void InstallSettings::UseBackendHttp(const std::string& http) {
    config_->SetDefault(SHEET_HOST, http);
    config_->SetDefault(DOWNLOAD_SERVER, http + "/");
}

void InstallSettings::UseEmbeddedBackend(int port) {
    UseBackendHttp(LoopbackHttp(port));
    config_->SetDefault(ROOM_SERVER, LoopbackRoomServer(port));
}

std::string InstallSettings::WeatherBaseUrl() const {
    return WithoutTrailingSlash(WeatherHost()) + "/data/2.5/weather/";
}

std::string InstallSettings::DownloadLink() const {
    const std::string link = TweetDownloadLink();
    return link.empty() ? StorePageUrl() : link;
}

// One leading slash is dropped, so "help" and "/help" both lead to "/site/help"; an empty page
// gives "/site/".
std::string InstallSettings::SitePageUrl(std::string_view page) const {
    if (!page.empty() && page.front() == '/') page.remove_prefix(1);
    return RoomServerWebUrl("/site/" + std::string(page));
}

std::string InstallSettings::RoomServerWebUrl(std::string_view path) const {
    std::string base = WithoutTrailingSlash(RoomServer());
    if (base.rfind("wss://", 0) == 0)
        base = "https://" + base.substr(6);
    else if (base.rfind("ws://", 0) == 0)
        base = "http://" + base.substr(5);
    else
        return {};
    // Only scheme and host: the room server's own path is its WebSocket's, not the site's.
    if (auto slash = base.find('/', base.find("://") + 3); slash != std::string::npos)
        base.resize(slash);
    // Adds the slash when the path lacks one, so "site" cannot run into the port number.
    if (path.empty() || path.front() != '/') return base + "/" + std::string(path);
    return base + std::string(path);
}

std::string InstallSettings::StorePageUrl() const {
    return WithoutTrailingSlash(StoreHost()) + "/store/apps/details?id=" + StorePackageId();
}

}  // namespace game
