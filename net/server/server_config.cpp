/*
 * Builds a ServerConfig from a JSON file and prints one as readable text. A single table,
 * ForEachSetting, ties a key to its field and its help: Load walks it to read values and Describe
 * walks it to print them, so an entry added there serves both. A value that can't be used is
 * logged and leaves the field as it was, and a file that can't be used leaves the defaults. Load
 * then bounds the timeout and the flush holds, reads three keys that are not in the table, and
 * calls Settle last, because Settle weighs the limits against each other.
 */
#include "net/server/server_config.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <type_traits>

#include "engine/core/log.h"

namespace net {
namespace {

// Formats a value for the log and for Describe. Strings are quoted, so an empty one still shows; a
// bool takes the last branch and prints as 1 or 0.
template <class T>
std::string Show(const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
        return "\"" + v + "\"";
    else if constexpr (std::is_floating_point_v<T>) {
        // Whole values print as integers because a stream's default six digits would show
        // 1000000.0 as 1e+06. A value such as 0.5 goes through the stream.
        if (v == static_cast<double>(static_cast<long long>(v)))
            return std::to_string(static_cast<long long>(v));
        std::ostringstream out;
        out << v;
        return out.str();
    } else {
        std::ostringstream out;
        out << v;
        return out.str();
    }
}

// Whether a JSON number is a whole number T holds: a negative count would otherwise read as a
// huge unsigned one, and a number past the type's range would wrap.
template <class T>
bool FitsIn(const nlohmann::json& v) {
    using Limits = std::numeric_limits<T>;
    // Must come first: is_number_integer is also true for unsigned numbers, and reading a large
    // one as signed would wrap. For a 32-bit unsigned setting, 4294967295 passes and 4294967296
    // doesn't.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t{Limits::max()};
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        // A negative n skips the upper check, where the cast to unsigned would make it huge. So -5
        // fits a signed setting, while for an unsigned one it already fails against the minimum of
        // 0.
        return n >= std::int64_t{Limits::min()} &&
               (n < 0 || static_cast<std::uint64_t>(n) <= std::uint64_t{Limits::max()});
    }
    // Numbers written with a fraction or an exponent arrive here. 3.0 and 1e6 count as whole, 2.5
    // doesn't.
    const double d = v.get<double>();
    return d == std::floor(d) && d >= static_cast<double>(Limits::min()) &&
           d <= static_cast<double>(Limits::max());
}

// Sets out from the key, or leaves it alone when the key is missing or its value is refused. The
// value out holds on entry is therefore the default.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
    if (!j.contains(key)) return;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        const auto& v = j.at(key);
        // Only numbers are checked here. A string or an object goes on to get below, which throws
        // and is logged there.
        if (v.is_number() && !FitsIn<T>(v)) {
            engine::Log::Warning(std::string("server config: \"") + key + "\" of " + v.dump() +
                                 " ignored: it must be a whole number from " +
                                 std::to_string(std::numeric_limits<T>::min()) + " to " +
                                 std::to_string(std::numeric_limits<T>::max()) + "; keeping " +
                                 Show(out));
            return;
        }
    }
    try {
        // The assignment happens only after get has returned, so a throw leaves the old value
        // whole.
        out = j.at(key).get<T>();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("server config: \"") + key + "\" ignored: " + e.what());
    }
}

// Every number setting with its key in server.json and what it bounds.
template <class Config, class F>
void ForEachSetting(Config& c, F&& f) {
    // Config is a template parameter so that Describe can pass a const config and Load a mutable
    // one. The callback must take values of different types, and it is called in the order written
    // here, which is the order Describe prints.
    f("server_name", c.ServerName, "the name sent in Welcome");
    f("max_frame_bytes", c.MaxFrameBytes,
      "bytes of one incoming frame; larger ones are refused (code 12)");
    f("flood_messages_per_second", c.FloodMessagesPerSecond,
      "messages a client may send per second (close 1008 past it)");
    f("flood_burst_messages", c.FloodBurstMessages, "burst allowance of messages");
    f("flood_bytes_per_second", c.FloodBytesPerSecond,
      "bytes a client may send per second, control and oversize frames included");
    f("flood_burst_bytes", c.FloodBurstBytes, "burst allowance of bytes");
    f("max_connections_per_address", c.MaxConnectionsPerAddress,
      "open connections from one IP address (close 1013 past it)");
    f("rooms_created_per_minute", c.RoomsCreatedPerMinute,
      "rooms one client may create per minute (code 19)");
    f("max_rooms", c.MaxRooms, "rooms on the server in all (code 19)");
    f("max_empty_room_ttl_ms", c.MaxEmptyRoomTtlMillis, "longest emptyRoomTtl a room gets");
    f("max_player_ttl_ms", c.MaxPlayerTtlMillis, "longest playerTtl a room gets");
    f("max_room_properties", c.MaxRoomProperties, "properties of one room (code 17)");
    f("max_room_properties_bytes", c.MaxRoomPropertiesBytes,
      "encoded bytes of one room's properties (code 17)");
    f("max_lobby_properties", c.MaxLobbyProperties,
      "property keys a room shows in the lobby (code 17 at creation)");
    f("max_lobby_properties_bytes", c.MaxLobbyPropertiesBytes,
      "encoded bytes of the properties a room shows in the lobby (code 17)");
    // Settle lowers this to half of max_outgoing_bytes when it is larger.
    f("max_room_state_bytes", c.MaxRoomStateBytes,
      "bytes a joiner is sent about a room: properties, objects, kept calls (code 17)");
    f("max_objects_per_room", c.MaxObjectsPerRoom, "networked objects of one room (code 17)");
    f("max_kept_calls_per_room", c.MaxKeptCallsPerRoom, "kept calls of one room (code 14)");
    f("max_objects_per_member", c.MaxObjectsPerMember, "objects one member may own (code 18)");
    f("max_kept_calls_per_member", c.MaxKeptCallsPerMember,
      "kept calls one member may have kept (code 18)");
    f("max_member_state_bytes", c.MaxMemberStateBytes,
      "encoded bytes of one member's objects and kept calls (code 18)");
    f("lobby_page_rooms", c.LobbyPageRooms, "rooms in the full RoomList a lobby joiner gets");
    f("max_outgoing_bytes", c.MaxOutgoingBytes,
      "output waiting for one client; past it the client is dropped as too slow (close 4000)");
    f("max_outgoing_bytes_total", c.MaxOutgoingBytesTotal,
      "output waiting for all clients; past it the client with most waiting goes (close 4000)");
    f("close_grace_ms", c.CloseGraceMillis,
      "how long a close waits for the last write and the client's reply");
    // Load cuts this hold and the two after it to one second at most.
    f("flush_interval_micros", c.FlushIntervalMicros,
      "longest hold of a client's outgoing messages");
    f("flush_quiet_micros", c.FlushQuietMicros, "quiet time after which held messages go");
    f("flush_max_window_micros", c.FlushMaxWindowMicros,
      "longest hold the adaptive flush window may grow to (at most 1 s)");
    f("node_name", c.NodeName,
      "this server's name in logs, metrics and the status page (empty: the host name)");
    f("serve_status", c.ServeStatus, "1: serve /metrics, /status and /status/nodes.json");
    f("status_city_property", c.StatusCityProperty,
      "the room property the status page shows as the city");
    f("http_timeout_seconds", c.HttpTimeoutSeconds,
      "an HTTP request or answer that stalls this long is closed");
    f("redis", c.RedisUrl, "redis://HOST:PORT of the cluster's Redis (empty: a lone server)");
    f("public_url", c.PublicUrl, "the address clients are sent to for this server's rooms");
    f("cluster_ttl_ms", c.ClusterTtlMillis, "how long a dead node's rooms stay listed");
    f("cluster_lobby_flush_ms", c.ClusterLobbyFlushMillis,
      "how long lobby changes are gathered before they go to the other nodes");
}

}  // namespace

std::string DefaultNodeName() {
    char name[256] = {};
    // One byte less than the buffer is offered, because a name cut to fit may come back without
    // its terminator; the zeroed last byte then ends it. A failed call or an empty name gives
    // "local".
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "local";
    return name;
}

// Brings limits that depend on each other into line. With max_outgoing_bytes at 1,000,000, a room
// state limit of 800,000 becomes 500,000, and a total of 600,000 is raised to 1,000,000.
void ServerConfig::Settle() {
    // The joiner's JoinedRoom and replay must fit its output budget with room to spare.
    if (MaxRoomStateBytes > MaxOutgoingBytes / 2) {
        engine::Log::Warning(
            "server config: max_room_state_bytes cut to half of max_outgoing_bytes, " +
            std::to_string(MaxOutgoingBytes / 2));
        MaxRoomStateBytes = MaxOutgoingBytes / 2;
    }
    if (MaxOutgoingBytesTotal < MaxOutgoingBytes) {
        engine::Log::Warning(
            "server config: max_outgoing_bytes_total raised to max_outgoing_bytes");
        MaxOutgoingBytesTotal = MaxOutgoingBytes;
    }
    // These fields are signed, so a negative time passes Read's range check and is turned into 0
    // here.
    MaxEmptyRoomTtlMillis = std::max(0, MaxEmptyRoomTtlMillis);
    MaxPlayerTtlMillis = std::max(0, MaxPlayerTtlMillis);
}

// Gives one indented line per table entry: a MaxRooms of 500 shows as "max_rooms = 500: rooms on
// the server in all (code 19)". Keys read outside the table don't appear.
std::string ServerConfig::Describe() const {
    std::string out;
    ForEachSetting(*this, [&](const char* key, const auto& value, const char* help) {
        out += "  " + std::string(key) + " = " + Show(value) + ": " + help + "\n";
    });
    return out;
}

ServerConfig ServerConfig::Load(const std::filesystem::path& dataDir,
                                const std::filesystem::path& configFile) {
    ServerConfig config;
    if (!dataDir.empty()) config.FilesRoot = dataDir / "files";
    const auto path = configFile.empty() ? dataDir / "server.json" : configFile;
    std::error_code ec;
    // A file named by the caller must exist, so its absence is an error. A missing server.json in
    // the data folder is normal and passes silently below. The error_code form of exists reports
    // trouble as false instead of throwing.
    if (!configFile.empty() && !std::filesystem::exists(path, ec)) {
        engine::Log::Error("server config: " + path.string() +
                           " does not exist; using the defaults");
        return config;
    }
    // With both arguments empty, path is a bare "server.json", which would be looked up in the
    // working directory. The middle test keeps that from being read.
    if (path.empty() || (configFile.empty() && dataDir.empty()) ||
        !std::filesystem::exists(path, ec))
        return config;

    nlohmann::json j;
    try {
        std::ifstream in(path);
        // A file that can't be opened reads as empty input, which parse also rejects by throwing,
        // so both failures end in the catch.
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        engine::Log::Error("server config: cannot read " + path.string() + ": " + e.what() +
                           "; using the defaults");
        return config;
    }
    if (!j.is_object()) {
        engine::Log::Error("server config: " + path.string() +
                           " is not an object; using the defaults");
        return config;
    }
    ForEachSetting(config, [&](const char* key, auto& value, const char*) { Read(j, key, value); });
    // Written as a negated range so that a NaN would fail it too. Values of 0, -5 and 7200 all
    // become 30, while 3600 is kept.
    if (!(config.HttpTimeoutSeconds > 0 && config.HttpTimeoutSeconds <= 3600)) {
        engine::Log::Warning(
            "server config: \"http_timeout_seconds\" must be above 0 and at most 3600; using 30");
        config.HttpTimeoutSeconds = 30;
    }
    // A hold is a latency every client may see under load: a second is far past any use.
    constexpr std::uint32_t kLongestHoldMicros = 1'000'000;
    // The pairs are copies, but they hold pointers, so the loop changes the config's own fields:
    // 2,500,000 becomes 1,000,000.
    for (auto [key, micros] :
         {std::pair{"flush_interval_micros", &config.FlushIntervalMicros},
          std::pair{"flush_quiet_micros", &config.FlushQuietMicros},
          std::pair{"flush_max_window_micros", &config.FlushMaxWindowMicros}}) {
        if (*micros <= kLongestHoldMicros) continue;
        engine::Log::Warning(std::string("server config: \"") + key + "\" of " +
                             std::to_string(*micros) + " lowered to " +
                             std::to_string(kLongestHoldMicros));
        *micros = kLongestHoldMicros;
    }
    Read(j, "version_sheet_id", config.VersionSheetId);
    Read(j, "version_sheet", config.VersionSheet);
    // Read as text first so that a missing or empty key keeps the folder set at the top. With a
    // data folder of "data", "www" gives "data/www", and no key leaves "data/files".
    std::string filesRoot;
    Read(j, "files_root", filesRoot);
    if (!filesRoot.empty()) config.FilesRoot = dataDir / filesRoot;  // absolute stays absolute
    // Comes after the reads, since any of the limits it compares may have come from the file.
    config.Settle();
    return config;
}

}  // namespace net
