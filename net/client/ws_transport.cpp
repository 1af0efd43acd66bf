// The only Beast translation unit of the client.
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include "net/client/ws_transport.h"

#include "net/protocol/send_clock.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
// Used twice: for the connect deadline and again for the WebSocket handshake.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// 64 << 20 is 67,108,864 bytes (64 MiB); a larger message makes the read fail, which ends the
// connection.
constexpr std::size_t kMaxIncomingFrame = 64 << 20;
}  // namespace

// The io_context outlives Impl: handlers still queued when it is destroyed hold the last
// references to Impl, whose stream must go before its io_context does.
struct WsTransport::Context {
    asio::io_context ioc{1};
};

// The IO thread alone touches the stream, the resolver and the timer; other threads change the
// mutex-guarded members and post work to it. Each pending handler holds a shared_ptr to the Impl,
// which keeps the buffers alive until it has run.
struct WsTransport::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(asio::io_context& context) : ioc(context) {}

    asio::io_context& ioc;
    tcp::resolver resolver{ioc};
    websocket::stream<beast::tcp_stream> ws{ioc};
    asio::steady_timer tick{ioc};
    beast::flat_buffer readBuf;
    // writing backs the frame in flight and must stay unchanged until its handler runs; new bytes
    // go to outbox meanwhile.
    std::string host, path, writing;
    std::thread thread;

    std::mutex mutex;  // guards the members below
    std::string outbox;
    std::vector<TransportEvent> inbox;
    // A StartWrite is on its way that has not yet taken the outbox, so further Sends need only
    // append.
    bool writePosted = false;
    bool tickArmed = false;      // a held write waits on the tick timer
    bool writeInFlight = false;  // IO thread only
    bool open = false;           // IO thread only
    bool closing = false;        // IO thread only
    bool finished = false;

    void Push(TransportEvent::Kind kind, std::string data, bool wasOpen = false) {
        std::lock_guard lock(mutex);
        // Closed is the last event and comes once: later failures, such as reads cancelled by
        // closing the socket, are dropped here.
        if (finished) return;
        if (kind == TransportEvent::Kind::Closed) finished = true;
        inbox.push_back({kind, std::move(data), wasOpen});
    }

    void Fail(const std::string& why) {
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().close(ec);
        // Passes open on as WasOpen, so it has to come before the flag is cleared.
        Push(TransportEvent::Kind::Closed, why, open);
        open = false;
    }

    void Start(std::uint16_t port) {
        // The deadline is a fixed point in time, so a lookup of 4 s leaves 6 s to connect. It does
        // not cut the lookup itself short.
        beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
        resolver.async_resolve(
            host, std::to_string(port),
            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                if (ec) return self->Fail("cannot resolve " + self->host + ": " + ec.message());
                beast::get_lowest_layer(self->ws).async_connect(
                    results, [self](beast::error_code ec, const tcp::endpoint&) {
                        if (ec)
                            return self->Fail("cannot connect to " + self->host + ": " +
                                              ec.message());
                        self->OnConnected();
                    });
            });
    }

    void OnConnected() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
        // From here the WebSocket stream's own timeouts apply; the connect deadline left running
        // would interfere with them.
        beast::get_lowest_layer(ws).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = kConnectTimeout;
        ws.set_option(timeouts);
        ws.binary(true);
        // Keeps each write a single frame instead of letting the library split it.
        ws.auto_fragment(false);
        ws.read_message_max(kMaxIncomingFrame);
        ws.async_handshake(host, path, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail("WebSocket handshake failed: " + ec.message());
            self->open = true;
            // Queued before the first read starts, so Opened precedes every Frame. StartWrite then
            // sends what was queued while connecting.
            self->Push(TransportEvent::Kind::Opened, {});
            self->Read();
            self->StartWrite();
        });
    }

    void Read() {
        ws.async_read(readBuf, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::closed) {
                    const auto& reason = self->ws.reason();
                    return self->Fail(
                        reason.reason.empty()
                            ? std::string("closed by the server")
                            : "closed by the server: " +
                                  std::string(reason.reason.data(), reason.reason.size()));
                }
                return self->Fail(self->closing ? "closed" : "connection lost: " + ec.message());
            }
            const auto data = self->readBuf.cdata();
            self->Push(TransportEvent::Kind::Frame,
                       std::string(static_cast<const char*>(data.data()), data.size()));
            // The frame has been copied out, so the buffer can be reused. Above 1 MiB its memory
            // is released, so one huge frame does not hold on to it.
            self->readBuf.clear();
            if (self->readBuf.capacity() > (1 << 20)) self->readBuf.shrink_to_fit();
            self->Read();
        });
    }

    void StartWrite() {
        // Returning early leaves writePosted set and the bytes in outbox. The handshake or the
        // finished write calls StartWrite again; once closing, they stay unsent.
        if (!open || writeInFlight || closing) return;
        {
            std::lock_guard lock(mutex);
            writePosted = false;
            if (outbox.empty()) return;
            // writing is empty here, so the swap empties outbox without copying, and the lock is
            // gone before the write starts.
            std::swap(outbox, writing);
        }
        writeInFlight = true;
        ws.async_write(asio::buffer(writing),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->writeInFlight = false;
                           self->writing.clear();
                           if (ec) return self->Fail("connection lost: " + ec.message());
                           self->StartWrite();
                       });
    }

    void DoClose() {
        if (closing) return;
        closing = true;
        tick.cancel();
        // Before the handshake there is no WebSocket to close politely, so the socket is cut at
        // once.
        if (!open) return Fail("closed");
        ws.async_close(websocket::close_code::normal,
                       [self = shared_from_this()](beast::error_code) { self->Fail("closed"); });
    }
};

WsTransport::WsTransport()
    : context_(std::make_unique<Context>()), impl_(std::make_shared<Impl>(context_->ioc)) {}

WsTransport::~WsTransport() {
    if (!impl_->thread.joinable()) return;
    Close();
    // Give the clean close a moment, then cut it short.
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(impl_->mutex);
            if (impl_->finished) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Makes run return even with operations pending; without it the join could wait on a silent
    // server.
    impl_->ioc.stop();
    impl_->thread.join();
    impl_.reset();  // then context_ goes, releasing what its queued handlers hold
}

void WsTransport::Open(const std::string& host, std::uint16_t port, const std::string& path) {
    if (impl_->thread.joinable()) return;
    impl_->host = host;
    impl_->path = path.empty() ? "/" : path;
    // Posted before the thread starts, so that run finds work and does not return immediately.
    asio::post(impl_->ioc, [impl = impl_, port] { impl->Start(port); });
    impl_->thread = std::thread([impl = impl_] {
        impl->ioc.run();
        // Ensures a Closed event when run ends without one; Push ignores it otherwise.
        impl->Push(TransportEvent::Kind::Closed, "stopped", impl->open);
    });
}

void WsTransport::Send(std::string_view bytes) {
    if (bytes.empty()) return;
    std::lock_guard lock(impl_->mutex);
    if (impl_->finished) return;
    impl_->outbox.append(bytes);
    if (impl_->writePosted) return;
    impl_->writePosted = true;
    asio::post(impl_->ioc, [impl = impl_] { impl->StartWrite(); });
}

void WsTransport::SendAt(std::string_view bytes, std::int64_t wallNanos) {
    if (bytes.empty()) return;
    std::lock_guard lock(impl_->mutex);
    if (impl_->finished) return;
    impl_->outbox.append(bytes);
    // The first held write sets the time for all that join it: with a tick armed for 100 ms, bytes
    // meant for 200 ms also leave at 100 ms.
    if (impl_->writePosted || impl_->tickArmed) return;
    impl_->tickArmed = true;
    asio::post(impl_->ioc, [impl = impl_, wallNanos] {
        // The timer runs on the steady clock, so the wall time becomes a delay: 40 ms ahead waits
        // 40 ms, a past time waits 0.
        impl->tick.expires_after(
            std::chrono::nanoseconds(std::max<std::int64_t>(0, wallNanos - WallClockNanos())));
        impl->tick.async_wait([impl](beast::error_code ec) {
            {
                std::lock_guard lock(impl->mutex);
                impl->tickArmed = false;
            }
            // If a Send has already carried the bytes out, StartWrite finds the outbox empty and
            // does nothing.
            if (!ec) impl->StartWrite();
        });
    });
}

void WsTransport::Close() {
    asio::post(impl_->ioc, [impl = impl_] { impl->DoClose(); });
}

void WsTransport::TakeEvents(std::vector<TransportEvent>& out) {
    std::lock_guard lock(impl_->mutex);
    for (auto& e : impl_->inbox) out.push_back(std::move(e));
    impl_->inbox.clear();
}

}  // namespace net
