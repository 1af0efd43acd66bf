/*
 * Opens the listening socket and keeps one accept pending, passing each connection to a session
 * that the server's set keeps alive. Listen must succeed before Accept is called; from then on
 * Accept renews itself until Close. The callbacks capture a plain this, so the listener must
 * outlive them.
 */
#include "net/server/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

#include "engine/core/log.h"
#include "net/server/http_session.h"
#include "net/server/server_core.h"

namespace net {

Listener::Listener(detail::ServerCore& server) : server_(server), acceptor_(server.ioc) {}

beast::error_code Listener::Listen(const tcp::endpoint& endpoint) {
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    // Must be set before bind to have effect: it lets a restarted server take its port while old
    // connections linger. Each step runs only if the ones before it succeeded.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        acceptor_.close(ignored);
    }
    return ec;
}

void Listener::Close() {
    beast::error_code ec;
    acceptor_.close(ec);
}

void Listener::Accept() {
    acceptor_.async_accept([this](beast::error_code ec, Socket socket) {
        // Close ends the loop here. The is_open test also catches a callback that was already
        // queued when the acceptor closed.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: pause instead of spinning.
            if (!paused_)
                engine::Log::Warning("net: accept failed: " + ec.message() +
                                     "; retrying in 100 ms");
            paused_ = true;
            // The callback holds the timer, since destroying it would cancel the wait. The paused_
            // flag limits the warning to the first failure of a run.
            auto timer = std::make_shared<Timer>(server_.ioc, std::chrono::milliseconds(100));
            timer->async_wait([this, timer](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        paused_ = false;
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::keep_alive(true), ignored);
        const int idle = 60, interval = 10, probes = 3;  // a dead peer goes after about 90 s
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
        auto session = std::make_shared<HttpSession>(std::move(socket), server_);
        // Inserted before Start, so the session is already in the set when Finish comes to erase
        // it.
        server_.httpSessions.insert(session);
        session->Start();
        Accept();
    });
}

}  // namespace net
