#pragma once
// A WebSocket client connection on its own IO thread. Outgoing bytes are appended to the next
// frame (whatever piles up while a write is in flight goes out as one frame); incoming frames
// and connection events wait in a queue until the owner takes them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct TransportEvent {
    enum class Kind { Opened, Frame, Closed };
    Kind EventKind = Kind::Frame;
    std::string Data;      // the frame, or why the connection closed
    bool WasOpen = false;  // for Closed: the connection had been established
};

class WsTransport {
public:
    WsTransport();
    ~WsTransport();  // closes and joins, waiting a short bounded time for a clean close
    WsTransport(const WsTransport&) = delete;
    WsTransport& operator=(const WsTransport&) = delete;

    // Starts resolving and connecting; events report the outcome. Once per transport.
    void Open(const std::string& host, std::uint16_t port, const std::string& path = "/");
    // Thread-safe. Bytes are one or more whole encoded messages; they go out at once, with
    // whatever was held before them.
    void Send(std::string_view bytes);
    // Thread-safe. Holds the bytes until `wallNanos` (the system clock, nanoseconds since the
    // Unix epoch) unless a Send carries them out sooner; the order of bytes is kept.
    void SendAt(std::string_view bytes, std::int64_t wallNanos);
    // Starts a clean close; a Closed event follows.
    void Close();
    // Moves every waiting event into `out` (appending).
    void TakeEvents(std::vector<TransportEvent>& out);

private:
    struct Context;
    struct Impl;
    std::unique_ptr<Context> context_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace net
