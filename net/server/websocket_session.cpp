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

websocket::stream_base::timeout Timeouts(std::chrono::milliseconds handshake) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // Dead peers are found by TCP keep-alive (set at accept), which costs no memory here; a
    // WebSocket idle timer per connection would hold a pending wait for every idle client.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    if (handshake.count() > 0) timeouts.handshake_timeout = handshake;
    return timeouts;
}

}  // namespace

WsSession::WsSession(Socket socket, detail::ServerCore& server)
    : ws_(std::move(socket)), server_(server), remote_(Endpoint(ws_.next_layer())) {
    server_.sessions.insert(this);
}

WsSession::~WsSession() {
    Uncount();
    server_.sessions.erase(this);
    if (server_.draining && server_.sessions.empty()) server_.FinishShutdown();
}

void WsSession::Uncount() {
    if (!counted_) return;
    counted_ = false;
    server_.outgoingBytes -= std::min(server_.outgoingBytes, Waiting());
}

void WsSession::Start(http::request<http::string_body> request) {
    ws_.set_option(Timeouts(std::chrono::milliseconds(0)));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "yomibi-server"); }));
    ws_.auto_fragment(false);
    ws_.write_buffer_bytes(256);  // unmasked, unfragmented writes never use it
    ws_.binary(true);
    ws_.read_message_max(std::max<std::size_t>(16 << 20, server_.config.MaxFrameBytes * 4));
    // Pings and pongs are answered inside the stream; their bytes still count as sent.
    ws_.control_callback([this](websocket::frame_type, beast::string_view payload) {
        controlBytes_ += payload.size() + 6;
        ++controlFrames_;
        if (controlPosted_) return;
        controlPosted_ = true;
        asio::post(server_.ioc, [self = shared_from_this()] { self->CountControlFrames(); });
    });
    ws_.async_accept(request, beast::bind_front_handler(&WsSession::OnAccept, shared_from_this()));
}

void WsSession::CountControlFrames() {
    controlPosted_ = false;
    const auto frames = std::exchange(controlFrames_, 0);
    const auto bytes = std::exchange(controlBytes_, 0);
    if (!gone_ && id_) server_.service.CountReceived(id_, frames, bytes);
}

void WsSession::Deliver(std::string_view bytes) {
    if (gone_) return;
    if (pending_.size() + bytes.size() > server_.config.MaxOutgoingBytes)
        return DropSlow("too slow: more than " + std::to_string(server_.config.MaxOutgoingBytes) +
                        " bytes waiting");
    if (pending_.empty()) pendingSince_ = server_.lastInput;
    pending_.append(bytes);
    server_.outgoingBytes += bytes.size();
    if (server_.outgoingBytes > server_.config.MaxOutgoingBytesTotal) server_.ShedOutgoing();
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

void WsSession::CloseWith(CloseCode code, std::string_view reason) {
    if (closeTimer_) return;  // closing already
    gone_ = true;
    closeCode_ = code;
    closeReason_ =
        std::make_unique<std::string>(reason.substr(0, 120));  // a close reason holds 123 bytes
    closeTimer_ = std::make_unique<Timer>(
        server_.ioc, std::chrono::milliseconds(server_.config.CloseGraceMillis));
    closeTimer_->async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        beast::error_code ignored;
        self->ws_.next_layer().close(ignored);
    });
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

void WsSession::GoAway() {
    if (!gone_ && id_) server_.service.Disconnect(id_, "server stopping");
    gone_ = true;
    CloseWith(CloseCode::GoingAway, "server stopping");
}

void WsSession::Kill() {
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
    if (!id_) return;  // refused, and closing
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
    // Frames over the limit are dropped piece by piece, never held whole, and counted as they
    // come: a huge frame is a flood long before it ends.
    if (discarding_ || readBuf_.size() > server_.config.MaxFrameBytes) {
        discarding_ = true;
        const std::size_t piece = readBuf_.size();
        discardedBytes_ += piece;
        readBuf_.clear();
        if (!server_.service.CountReceived(id_, 0, piece) || gone_) return;
    }
    if (ws_.is_message_done()) {
        server_.Metrics().FramesIn.Add();
        server_.Metrics().BytesIn.Add(discarding_ ? discardedBytes_ : readBuf_.size());
        if (discarding_) {
            if (!server_.service.CountReceived(id_, 1, 0) || gone_) return;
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
    NoteWrite();
    std::swap(pending_, outgoing_);
    // Asio tries a socket's write at once: the time here is the frame's cost to the loop.
    const auto start = std::chrono::steady_clock::now();
    ws_.async_write(asio::buffer(outgoing_),
                    beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
    server_.writeSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WsSession::OnWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (counted_) server_.outgoingBytes -= std::min(server_.outgoingBytes, outgoing_.size());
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
    // The client's answer to the close frame is waited for no longer than the grace: closeTimer_
    // cuts the socket then. The stream's own timeouts stay untouched while its read is pending.
    ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_),
                                            reason ? *reason : std::string()),
                    [self = shared_from_this()](beast::error_code) {
                        if (self->closeTimer_) self->closeTimer_->cancel();
                        beast::error_code ignored;
                        self->ws_.next_layer().close(ignored);
                    });
}

void WsSession::NoteWrite() {
    ServerMetrics& m = server_.Metrics();
    m.FramesOut.Add();
    m.BytesOut.Add(pending_.size());
    m.RelayLatency.Observe(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pendingSince_).count());
}

void WsSession::DropSlow(std::string reason) {
    if (gone_) return;
    gone_ = true;
    server_.Metrics().Dropped(DropCause::TooSlow);
    // What waits is dropped at once; only a write already on the wire may still finish.
    Uncount();
    pending_.clear();
    pending_.shrink_to_fit();
    // Runs after the service's call that delivered here.
    asio::post(server_.ioc, [self = shared_from_this(), reason = std::move(reason)] {
        if (self->id_) self->server_.service.Disconnect(self->id_, reason);
        self->CloseWith(CloseCode::TooSlow, reason);
    });
}

void WsSession::Lost(const beast::error_code& ec) {
    if (gone_ || !id_) return;
    gone_ = true;
    server_.service.Disconnect(id_, IsNormalClose(ec) ? "closed" : "lost: " + ec.message());
}

}  // namespace net
