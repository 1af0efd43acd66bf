#pragma once
// Accepts TCP connections and hands each to a new HTTP session.

#include <cstdint>

#include "net/server/asio_types.h"

namespace net {
namespace detail {
struct ServerCore;
}

class Listener {
public:
    explicit Listener(detail::ServerCore& server);

    // Opens, binds and listens; on failure the acceptor is closed again.
    beast::error_code Listen(const tcp::endpoint& endpoint);
    std::uint16_t LocalPort() const { return acceptor_.local_endpoint().port(); }
    void Accept();
    void Close();

private:
    detail::ServerCore& server_;
    asio::basic_socket_acceptor<tcp, Executor> acceptor_;
    bool paused_ = false;
};

}  // namespace net
