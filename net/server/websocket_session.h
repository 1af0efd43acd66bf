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
    void Close(std::string_view reason) override { CloseWith(CloseCode::Flood, reason); }
    // What was delivered before goes out first, then a close frame; the connection is cut
    // when that takes longer than the close grace.
    void CloseWith(CloseCode code, std::string_view reason) override;
    // With a write in flight, its completion writes what waits.
    void FlushNow() {
        queued_ = false;
        StartWrite();
    }
    void FlushSoon() override;
    bool Queued() const { return queued_; }
    // Whether `serial` is the hold waiting now.
    bool Holds(std::uint64_t serial) const { return queued_ && holdSerial_ == serial; }
    // Server stopping: the client leaves its room and is told so with a close frame.
    void GoAway();
    // Cuts the connection at once.
    void Kill();
    // Output held for this client, being written or waiting.
    std::size_t Waiting() const { return pending_.size() + outgoing_.size(); }
    bool Gone() const { return gone_; }
    // Too much output waits: it is dropped, and the client is told why with a close frame.
    void DropSlow(std::string reason);

private:
    std::uint32_t QuietMicros() const;
    void OnAccept(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t);
    void StartWrite();
    void OnWrite(beast::error_code ec, std::size_t);
    void DoClose();
    // Counts the frame about to go out: its bytes and how long its first message waited.
    void NoteWrite();
    void CountControlFrames();
    void Uncount();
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
    std::unique_ptr<Timer> closeTimer_;  // cuts a close that takes too long
    CloseCode closeCode_ = CloseCode::Flood;
    std::size_t discardedBytes_ = 0;
    std::size_t controlBytes_ = 0, controlFrames_ = 0;  // read, not yet counted as sent
    std::chrono::steady_clock::time_point firstQueued_, lastQueued_, pendingSince_;
    std::uint64_t holdSerial_ = 0;
    std::uint32_t holdMicros_ = 0;   // the hold when the first message came
    std::uint32_t quietMicros_ = 0;  // and the quiet wait (0: none)
    std::chrono::steady_clock::time_point inStepUntil_;
    bool writing_ = false, queued_ = false, gone_ = false, discarding_ = false,
         controlPosted_ = false;
    bool counted_ = true;  // its output counts in the server's total
};

}  // namespace net
