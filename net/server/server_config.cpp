#include "net/server/server_config.h"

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

ServerConfig ServerConfig::Load(const std::filesystem::path& dataDir) {
    ServerConfig config;
    if (!dataDir.empty()) config.FilesRoot = dataDir / "files";
    const auto path = dataDir / "server.json";
    std::error_code ec;
    if (dataDir.empty() || !std::filesystem::exists(path, ec)) return config;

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
    Read(j, "flush_max_window_micros", config.FlushMaxWindowMicros);
    // A hold is a latency every client may see under load: a second is far past any use.
    constexpr std::uint32_t kLongestHoldMicros = 1'000'000;
    if (config.FlushMaxWindowMicros > kLongestHoldMicros) {
        engine::Log::Warning("server config: \"flush_max_window_micros\" of " +
                             std::to_string(config.FlushMaxWindowMicros) + " lowered to " +
                             std::to_string(kLongestHoldMicros));
        config.FlushMaxWindowMicros = kLongestHoldMicros;
    }
    Read(j, "version_sheet_id", config.VersionSheetId);
    Read(j, "version_sheet", config.VersionSheet);
    std::string filesRoot;
    Read(j, "files_root", filesRoot);
    if (!filesRoot.empty()) config.FilesRoot = dataDir / filesRoot;  // absolute stays absolute
    return config;
}

}  // namespace net
