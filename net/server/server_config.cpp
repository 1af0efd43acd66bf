#include "net/server/server_config.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace net {
namespace {

template <class T> void Read(const nlohmann::json& j, const char* key, T& out) {
    if (!j.contains(key)) return;
    try {
        out = j.at(key).get<T>();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("server config: \"") + key + "\" ignored: " + e.what());
    }
}

}  // namespace

std::string DefaultNodeName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "local";
    return name;
}

ServerConfig ServerConfig::Load(const std::filesystem::path& dataDir, const std::filesystem::path& configFile) {
    ServerConfig config;
    if (!dataDir.empty()) config.FilesRoot = dataDir / "files";
    const auto path = configFile.empty() ? dataDir / "server.json" : configFile;
    std::error_code ec;
    if (!configFile.empty() && !std::filesystem::exists(path, ec)) {
        engine::Log::Error("server config: " + path.string() + " does not exist; using the defaults");
        return config;
    }
    if (path.empty() || (configFile.empty() && dataDir.empty()) || !std::filesystem::exists(path, ec)) return config;

    nlohmann::json j;
    try {
        std::ifstream in(path);
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        engine::Log::Error("server config: cannot read " + path.string() + ": " + e.what() +
                           "; using the defaults");
        return config;
    }
    if (!j.is_object()) {
        engine::Log::Error("server config: " + path.string() + " is not an object; using the defaults");
        return config;
    }
    Read(j, "server_name", config.ServerName);
    Read(j, "node_name", config.NodeName);
    Read(j, "serve_status", config.ServeStatus);
    Read(j, "status_city_property", config.StatusCityProperty);
    Read(j, "max_frame_bytes", config.MaxFrameBytes);
    Read(j, "flood_messages_per_second", config.FloodMessagesPerSecond);
    Read(j, "flood_burst_messages", config.FloodBurstMessages);
    Read(j, "flood_bytes_per_second", config.FloodBytesPerSecond);
    Read(j, "flood_burst_bytes", config.FloodBurstBytes);
    Read(j, "max_kept_calls_per_room", config.MaxKeptCallsPerRoom);
    Read(j, "max_objects_per_room", config.MaxObjectsPerRoom);
    Read(j, "max_outgoing_bytes", config.MaxOutgoingBytes);
    Read(j, "flush_interval_micros", config.FlushIntervalMicros);
    Read(j, "flush_quiet_micros", config.FlushQuietMicros);
    Read(j, "http_timeout_seconds", config.HttpTimeoutSeconds);
    if (!(config.HttpTimeoutSeconds > 0 && config.HttpTimeoutSeconds <= 3600)) {
        engine::Log::Warning("server config: \"http_timeout_seconds\" must be above 0 and at most 3600; using 30");
        config.HttpTimeoutSeconds = 30;
    }
    Read(j, "flush_max_window_micros", config.FlushMaxWindowMicros);
    // A hold is a latency every client may see under load: a second is far past any use.
    constexpr std::uint32_t kLongestHoldMicros = 1'000'000;
    if (config.FlushMaxWindowMicros > kLongestHoldMicros) {
        engine::Log::Warning("server config: \"flush_max_window_micros\" of " +
                             std::to_string(config.FlushMaxWindowMicros) + " lowered to " +
                             std::to_string(kLongestHoldMicros));
        config.FlushMaxWindowMicros = kLongestHoldMicros;
    }
    Read(j, "redis", config.RedisUrl);
    Read(j, "public_url", config.PublicUrl);
    Read(j, "cluster_ttl_ms", config.ClusterTtlMillis);
    Read(j, "cluster_lobby_flush_ms", config.ClusterLobbyFlushMillis);
    Read(j, "version_sheet_id", config.VersionSheetId);
    Read(j, "version_sheet", config.VersionSheet);
    std::string filesRoot;
    Read(j, "files_root", filesRoot);
    if (!filesRoot.empty()) config.FilesRoot = dataDir / filesRoot;  // absolute stays absolute
    return config;
}

}  // namespace net
