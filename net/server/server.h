#pragma once
// The room service on one port: WebSocket clients and plain HTTP GET, served by one IO thread.
// Embeddable: tests and the game start it on loopback in-process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/server/http.h"
#include "net/server/metrics.h"
#include "net/server/room_service.h"
#include "net/server/server_config.h"
#include "net/server/status_board.h"

namespace boost::asio {
class io_context;
}

namespace net {
class RoomDirectory;
namespace detail {
struct ServerCore;  // the IO side, in server_core.h
}

class Server {
public:
    explicit Server(ServerConfig config = {});
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Tried before the built-in routes (version sheet, then files); set it before Start.
    void SetHttpHandler(HttpHandler handler);
    // Tried after the status pages and before the version sheet and the files, in the order
    // added: the app's own pages. Set before Start.
    void AddHttpRoute(HttpHandler handler);
    // Tried after the built-in routes when they find nothing (no answer or 404), in the order
    // added: the app's own downloads that the files folder may not hold. Set before Start.
    void AddHttpFallback(HttpHandler handler);

    // Makes the server a node of a cluster: Start builds the directory for its IO loop, room
    // service and status board (which it tells of the other nodes) and starts it there; Stop
    // stops it. Set it before Start.
    using DirectoryFactory = std::function<std::unique_ptr<RoomDirectory>(
        boost::asio::io_context&, RoomService&, StatusBoard&)>;
    void SetDirectory(DirectoryFactory factory);

    // Binds host:port (0 picks a free port) and starts the IO thread. Returns the bound port,
    // or 0 when it cannot listen (logged). A server starts once.
    std::uint16_t Start(const std::string& host, std::uint16_t port);
    // Closes every connection and joins the IO thread. Safe to call twice.
    void Stop();
    // Before Stop, for a graceful end: takes no new rooms, withdraws this server's rooms from
    // the cluster's lobby (waiting at most `timeout`), then closes every client connection as
    // "going away".
    void Drain(std::chrono::milliseconds timeout);

    bool IsRunning() const;
    std::uint16_t Port() const;
    // Counters of the room service, read on the IO thread.
    RoomServiceStats Stats() const;
    std::size_t ConnectionCount() const;
    // WebSocket frames written to clients so far.
    std::uint64_t WrittenFrames() const;
    // How long a client's messages may wait now to share a frame, by the server's load.
    std::uint32_t FlushHoldMicros() const;
    // CPU time (user + system) the IO thread has used, in seconds.
    double CpuSeconds() const;

    // Counters and gauges, readable from any thread without stopping the IO thread.
    const ServerMetrics& Metrics() const;
    // Metrics() as /metrics serves it.
    std::string MetricsText() const;
    // ServerConfig::NodeName, or the host name when that was empty.
    const std::string& NodeName() const;
    // Another node's report for the status page (a cluster relays them); from any thread.
    void UpdateNode(NodeStatus status);
    // This node's own report, as a cluster would pass it on to the others.
    NodeStatus LocalStatus() const;

private:
    std::unique_ptr<detail::ServerCore> impl_;
};

}  // namespace net
