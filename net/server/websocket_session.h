#pragma once
// One WebSocket client. Keeps one write in flight; whatever the service delivers meanwhile is
// appended to `pending_` and goes out as the next frame.

#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "net/server/asio_types.h"
#include "net/server/room_service.h"

namespace net {
namespace detail {
struct ServerCore;
}

class WsSession : public std::enable_shared_from_this<WsSession>, public PeerLink {
public:
    WsSession(Socket socket, detail::ServerCore& server);
    ~WsSession() override;

    void Start(beast::http::request<beast::http::string_body> request);
    void Deliver(std::string_view bytes) override;
    // Clients send on their room's ticks: this client's messages go once its room's burst is
    // quiet, and no later than the hold after the first of them.
    std::chrono::steady_clock::time_point FlushDue() const;
    void Close(std::string_view reason) override;
    // With a write in flight, its completion writes what waits.
    void FlushNow() {
        queued_ = false;
        StartWrite();
    }
    void FlushSoon() override;
    bool Queued() const { return queued_; }
    // Whether `serial` is the hold waiting now.
    bool Holds(std::uint64_t serial) const { return queued_ && holdSerial_ == serial; }
    // Server stopping: drop at once.
    void Kill();

private:
    std::uint32_t QuietMicros() const;
    void OnAccept(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t);
    void StartWrite();
    void OnWrite(beast::error_code ec, std::size_t);
    void DoClose();
    void DropSlow();
    void Lost(const beast::error_code& ec);

    beast::websocket::stream<Socket, false>
        ws_;  // no permessage-deflate: frames are small MessagePack
    detail::ServerCore& server_;
    std::string remote_;
    PeerId id_ = 0;
    beast::flat_buffer readBuf_;
    std::string pending_, outgoing_;
    std::unique_ptr<std::string>
        closeReason_;  // while a close waits for the last write; rare, so kept off idle connections
    std::size_t discardedBytes_ = 0;
    std::chrono::steady_clock::time_point firstQueued_, lastQueued_;
    std::uint64_t holdSerial_ = 0;
    std::uint32_t holdMicros_ = 0;   // the hold when the first message came
    std::uint32_t quietMicros_ = 0;  // and the quiet wait (0: none)
    std::chrono::steady_clock::time_point inStepUntil_;
    bool writing_ = false, queued_ = false, gone_ = false, discarding_ = false;
};

}  // namespace net
