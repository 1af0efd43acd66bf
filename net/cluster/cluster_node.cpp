/*
 * Checks the cluster settings and gives the server a factory for its RedisDirectory. The directory
 * is built when the server calls that factory with its own io_context, room service and status
 * board. On a bad URL the server is left untouched.
 */
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include "net/cluster/cluster_node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "net/cluster/redis_directory.h"

namespace net::cluster {

bool JoinCluster(Server& server, const ServerConfig& config) {
    if (config.RedisUrl.empty()) return true;
    ClusterSettings settings;
    if (!ParseRedisUrl(config.RedisUrl, settings.RedisHost, settings.RedisPort)) {
        engine::Log::Error("cluster: \"" + config.RedisUrl + "\" is not redis://HOST:PORT");
        return false;
    }
    if (config.PublicUrl.rfind("ws://", 0) != 0 || config.PublicUrl.size() <= 5) {
        engine::Log::Error("cluster: the public URL \"" + config.PublicUrl +
                           "\" is not ws://HOST:PORT/");
        return false;
    }
    settings.PublicUrl = config.PublicUrl;
    // A floor for the lifetime and, below, a ceiling for the flush: 50 becomes 200, 5000 becomes
    // 1000.
    settings.Ttl = std::chrono::milliseconds(std::max<std::uint32_t>(config.ClusterTtlMillis, 200));
    settings.LobbyFlush =
        std::chrono::milliseconds(std::min<std::uint32_t>(config.ClusterLobbyFlushMillis, 1000));
    settings.CityProperty = config.StatusCityProperty;
    server.SetDirectory([settings](boost::asio::io_context& ioc, RoomService& service,
                                   StatusBoard& board) -> std::unique_ptr<RoomDirectory> {
        return std::make_unique<RedisDirectory>(ioc, service, board, settings);
    });
    return true;
}

}  // namespace net::cluster
