#include "net/server/websocket_session.h"

#include "engine/core/log.h"
#include "net/server/server_core.h"

namespace net {
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// An idle connection waits with a small read buffer; a message in progress reads in big chunks,
// and a new message reads into what the last one left allocated.
constexpr std::size_t kFirstReadChunk = 32;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kKeepBufferBytes = 256 * 1024;
// How long a client counts as in a room in step after its room's last complete burst: a few
// send ticks.
constexpr auto kInStepFor = std::chrono::milliseconds(300);

bool IsNormalClose(const beast::error_code& ec) {
    return ec == websocket::error::closed || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::broken_pipe;
}

}  // namespace

WsSession::WsSession(Socket socket, detail::ServerCore& server)
    : ws_(std::move(socket)), server_(server), remote_(Endpoint(ws_.next_layer())) {
    server_.sessions.insert(this);
}

WsSession::~WsSession() {
    server_.sessions.erase(this);
}

void WsSession::Start(http::request<http::string_body> request) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // Dead peers are found by TCP keep-alive (set at accept), which costs no memory here; a
    // WebSocket idle timer per connection would hold a pending wait for every idle client.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "yomibi-server"); }));
    ws_.auto_fragment(false);
    ws_.write_buffer_bytes(256);  // unmasked, unfragmented writes never use it
    ws_.binary(true);
    ws_.read_message_max(std::max<std::size_t>(16 << 20, server_.config.MaxFrameBytes * 4));
    ws_.async_accept(request, beast::bind_front_handler(&WsSession::OnAccept, shared_from_this()));
}

void WsSession::Deliver(std::string_view bytes) {
    if (gone_) return;
    if (pending_.size() + bytes.size() > server_.config.MaxOutgoingBytes) {
        gone_ = true;
        asio::post(server_.ioc, [self = shared_from_this()] { self->DropSlow(); });
        return;
    }
    pending_.append(bytes);
    lastQueued_ = server_.lastInput;
    // Also while a write is in flight: what comes meanwhile waits for its own hold.
    if (!queued_) {
        queued_ = true;
        ++holdSerial_;
        firstQueued_ = lastQueued_;
        holdMicros_ = server_.window.Micros();
        quietMicros_ = QuietMicros();
        server_.ScheduleFlush({FlushDue(), holdSerial_, shared_from_this()});
    }
}

// A room in step comes as bursts with a quiet between them; a longer hold is a busier server,
// where a burst is read more slowly, so its quiet wait grows in step with the hold. A room out
// of step has no quiet worth waiting for: its clients wait for the hold.
std::uint32_t WsSession::QuietMicros() const {
    const std::uint32_t quiet = server_.config.FlushQuietMicros;
    if (!server_.window.Grown()) return quiet;
    if (server_.lastInput >= inStepUntil_) return 0;
    const std::uint32_t base = std::max<std::uint32_t>(1, server_.config.FlushIntervalMicros);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(holdMicros_, std::uint64_t{quiet} * holdMicros_ / base));
}

detail::SteadyTime WsSession::FlushDue() const {
    const auto latest = firstQueued_ + std::chrono::microseconds(holdMicros_);
    if (quietMicros_ == 0) return latest;
    const auto quiet = lastQueued_ + std::chrono::microseconds(quietMicros_);
    return holdMicros_ == 0 ? quiet : std::min(quiet, latest);
}

void WsSession::Close(std::string_view reason) {
    gone_ = true;
    closeReason_ = std::make_unique<std::string>(reason.substr(0, 120));
    // What was delivered before goes out first; the write's completion then closes.
    queued_ = false;
    if (writing_) return;
    if (pending_.empty()) return DoClose();
    StartWrite();
}

void WsSession::FlushSoon() {
    // Its room's bursts are complete now and then: the room is in step.
    inStepUntil_ = server_.lastInput + kInStepFor;
    if (!queued_ || gone_) return;
    server_.soon.push_back(shared_from_this());
    server_.FlushSoon();
}

void WsSession::Kill() {
    if (!gone_ && id_) server_.service.Disconnect(id_, "server stopping");
    gone_ = true;
    beast::error_code ec;
    ws_.next_layer().close(ec);
}

void WsSession::OnAccept(beast::error_code ec) {
    if (ec) {
        engine::Log::Info("net: WebSocket handshake with " + remote_ + " failed: " + ec.message());
        return;
    }
    id_ = server_.service.Connect(this, remote_);
    DoRead();
}

void WsSession::DoRead() {
    const std::size_t chunk =
        readBuf_.size() == 0 ? std::max(kFirstReadChunk, readBuf_.capacity()) : kReadChunk;
    ws_.async_read_some(readBuf_, chunk,
                        beast::bind_front_handler(&WsSession::OnRead, shared_from_this()));
}

void WsSession::OnRead(beast::error_code ec, std::size_t) {
    server_.NoteInput();
    if (ec) return Lost(ec);
    if (gone_) return;
    // Frames over the limit are dropped piece by piece, never held whole.
    if (discarding_ || readBuf_.size() > server_.config.MaxFrameBytes) {
        discarding_ = true;
        discardedBytes_ += readBuf_.size();
        readBuf_.clear();
    }
    if (ws_.is_message_done()) {
        if (discarding_) {
            server_.service.RefuseOversizeFrame(id_, discardedBytes_);
            discarding_ = false;
            discardedBytes_ = 0;
        } else {
            const auto data = readBuf_.cdata();
            server_.service.Receive(
                id_, std::string_view(static_cast<const char*>(data.data()), data.size()));
        }
        readBuf_.clear();
        if (readBuf_.capacity() > kKeepBufferBytes) readBuf_.shrink_to_fit();
        if (gone_) return;
    }
    DoRead();
}

void WsSession::StartWrite() {
    if (writing_ || pending_.empty()) return;
    writing_ = true;
    ++server_.writtenFrames;
    std::swap(pending_, outgoing_);
    ws_.async_write(asio::buffer(outgoing_),
                    beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
}

void WsSession::OnWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    outgoing_.clear();
    if (outgoing_.capacity() > kKeepBufferBytes) outgoing_.shrink_to_fit();
    if (ec) return Lost(ec);
    if (!pending_.empty()) {
        if (!queued_) StartWrite();  // its hold ended during the write
        return;
    }
    if (pending_.capacity() > kKeepBufferBytes) pending_.shrink_to_fit();
    if (closeReason_) DoClose();
}

void WsSession::DoClose() {
    const auto reason = std::move(closeReason_);
    ws_.async_close(websocket::close_reason(websocket::close_code::policy_error,
                                            reason ? *reason : std::string()),
                    [self = shared_from_this()](beast::error_code) {});
}

void WsSession::DropSlow() {
    if (id_)
        server_.service.Disconnect(id_, "too slow: more than " +
                                            std::to_string(server_.config.MaxOutgoingBytes) +
                                            " bytes waiting");
    beast::error_code ec;
    ws_.next_layer().close(ec);
}

void WsSession::Lost(const beast::error_code& ec) {
    if (gone_ || !id_) return;
    gone_ = true;
    server_.service.Disconnect(id_, IsNormalClose(ec) ? "closed" : "lost: " + ec.message());
}

}  // namespace net
