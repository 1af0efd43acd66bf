#pragma once
// The room service on one port: WebSocket clients and plain HTTP GET, served by one IO thread.
// Embeddable: tests and the game start it on loopback in-process.

#include <cstdint>
#include <memory>
#include <string>

#include "net/server/http.h"
#include "net/server/room_service.h"
#include "net/server/server_config.h"

namespace net {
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

    // Binds host:port (0 picks a free port) and starts the IO thread. Returns the bound port,
    // or 0 when it cannot listen (logged). A server starts once.
    std::uint16_t Start(const std::string& host, std::uint16_t port);
    // Closes every connection and joins the IO thread. Safe to call twice.
    void Stop();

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

private:
    std::unique_ptr<detail::ServerCore> impl_;
};

}  // namespace net
