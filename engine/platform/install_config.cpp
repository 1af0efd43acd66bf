#include "engine/platform/install_config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <variant>

#include "engine/core/log.h"
#include "engine/platform/detail/toml_subset.h"
#include "engine/platform/file_util.h"
#include "engine/platform/secrets.h"

namespace engine {
namespace {

std::string LoopbackHttp(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

bool LooksLikeWeatherKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string WithoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

InstallConfig::InstallConfig() {
    // The version sheet's document is the embedded backend's own unless the file names one.
    SheetDocumentId = "yomibi-local-version-sheet-00000000000000000";
    UseEmbeddedBackend(DEFAULT_BACKEND_PORT);
}

void InstallConfig::ApplyEntry(const std::string& entry, const std::string& value) {
    static const std::pair<const char*, std::string InstallConfig::*> FIELDS[] = {
        {"weather.host", &InstallConfig::WeatherHost},
        {"weather.key", &InstallConfig::WeatherKey},
        {"sheet.host", &InstallConfig::SheetHost},
        {"sheet.document", &InstallConfig::SheetDocumentId},
        {"download.server", &InstallConfig::DownloadServer},
        {"tweet.host", &InstallConfig::TweetHost},
        {"tweet.download_link", &InstallConfig::TweetDownloadLink},
        {"store.host", &InstallConfig::StoreHost},
        {"store.package", &InstallConfig::StorePackageId},
        {"room.server", &InstallConfig::RoomServer},
    };
    for (const auto& [name, field] : FIELDS) {
        if (entry != name) continue;
        this->*field = value;
        explicitEntries_.insert(entry);
        return;
    }
    Log::Warning("Install config: unknown entry " + entry + " ignored");
}

InstallConfig InstallConfig::Parse(std::string_view text, std::string_view origin) {
    InstallConfig config;
    auto doc = detail::ParseTomlSubset(text);
    for (const auto& error : doc.errors)
        Log::Warning("Install config " + std::string(origin) + ", " + error + "; line skipped");
    for (const auto& [entry, value] : doc.values) {
        if (!std::holds_alternative<std::string>(value)) {
            Log::Warning("Install config " + std::string(origin) + ": " + entry +
                         " must be a \"string\"; ignored");
            continue;
        }
        config.ApplyEntry(entry, std::get<std::string>(value));
    }
    // The download server is a base that paths are appended to.
    if (!config.DownloadServer.empty() && config.DownloadServer.back() != '/')
        config.DownloadServer += '/';
    Secrets::Add(config.WeatherKey);
    return config;
}

InstallConfig InstallConfig::LoadFile(const std::filesystem::path& file) {
    auto text = ReadFileText(file, /*quietIfMissing=*/true, 1 << 20);
    if (!text) {
        Log::Info("No install config at " + file.string() + "; using the built-in services");
        return InstallConfig();
    }
    InstallConfig config = Parse(*text, file.string());
    struct stat info {};
    if (!config.WeatherKey.empty() && ::stat(file.c_str(), &info) == 0 &&
        (info.st_mode & (S_IRGRP | S_IROTH)))
        Log::Warning("Install config " + file.string() +
                     " holds the weather key and is readable by other users; "
                     "restrict it (chmod 600) or pass the key in YOMIBI_WEATHER_KEY");
    Log::Info("Install config read from " + file.string());
    return config;
}

InstallConfig InstallConfig::Load(const std::filesystem::path& configFolder,
                                  const std::optional<std::filesystem::path>& flagPath) {
    std::filesystem::path file = configFolder / FILE_NAME;
    if (flagPath && !flagPath->empty())
        file = *flagPath;
    else if (const char* env = std::getenv("YOMIBI_CONFIG"); env && *env)
        file = env;
    InstallConfig config = LoadFile(file);
    if (const char* key = std::getenv("YOMIBI_WEATHER_KEY"); key && *key) {
        config.WeatherKey = key;
        config.explicitEntries_.insert("weather.key");
        Secrets::Add(config.WeatherKey);
    }
    if (config.WeatherKey.empty())
        Log::Info("No weather key configured; the weather falls back to the default table");
    else if (!LooksLikeWeatherKey(config.WeatherKey))
        Log::Warning(
            "The weather key is not 32 lowercase hexadecimal characters; "
            "the weather service will likely refuse it");
    return config;
}

void InstallConfig::UseEmbeddedBackend(int port) {
    if (!IsSet("sheet.host")) SheetHost = LoopbackHttp(port);
    if (!IsSet("download.server")) DownloadServer = LoopbackHttp(port) + "/";
    if (!IsSet("room.server")) RoomServer = "ws://127.0.0.1:" + std::to_string(port);
}

std::string InstallConfig::WeatherBaseUrl() const {
    return WithoutTrailingSlash(WeatherHost) + "/data/2.5/weather/";
}

std::string InstallConfig::DownloadLink() const {
    return TweetDownloadLink.empty() ? StorePageUrl() : TweetDownloadLink;
}

std::string InstallConfig::SitePageUrl(std::string_view page) const {
    if (!page.empty() && page.front() == '/') page.remove_prefix(1);
    return RoomServerWebUrl("/site/" + std::string(page));
}

std::string InstallConfig::RoomServerWebUrl(std::string_view path) const {
    std::string base = WithoutTrailingSlash(RoomServer);
    if (base.rfind("wss://", 0) == 0)
        base = "https://" + base.substr(6);
    else if (base.rfind("ws://", 0) == 0)
        base = "http://" + base.substr(5);
    else
        return {};
    // Only scheme and host: the room server's own path is its WebSocket's, not the site's.
    if (auto slash = base.find('/', base.find("://") + 3); slash != std::string::npos)
        base.resize(slash);
    if (path.empty() || path.front() != '/') return base + "/" + std::string(path);
    return base + std::string(path);
}

std::string InstallConfig::StorePageUrl() const {
    return WithoutTrailingSlash(StoreHost) + "/store/apps/details?id=" + StorePackageId;
}

}  // namespace engine
