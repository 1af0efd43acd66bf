// The only Beast translation unit of the server: listener, HTTP sessions, WebSocket sessions.
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include "net/server/server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <optional>
#include <thread>
#include <unordered_set>

#include "engine/core/log.h"

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Everything runs on the one io_context: its own executor type spares every operation the
// copies and calls of the type-erased default.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Executor>;

namespace {

// An idle connection waits with a small read buffer; a message in progress reads in big chunks,
// and a new message reads into what the last one left allocated.
constexpr std::size_t kFirstReadChunk = 32;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kKeepBufferBytes = 256 * 1024;
constexpr auto kHttpTimeout = std::chrono::seconds(30);

std::string Endpoint(const Socket& socket) {
    beast::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
}

bool IsNormalClose(const beast::error_code& ec) {
    return ec == websocket::error::closed || ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::operation_aborted || ec == asio::error::broken_pipe;
}

}  // namespace

class WsSession;

namespace detail {
struct ServerCore {
    explicit ServerCore(ServerConfig c) : config(std::move(c)), service(config) {}

    // A client has messages waiting, due to go out at `due` unless more come.
    void ScheduleFlush(std::chrono::steady_clock::time_point due);
    void FlushSoon();
    void ArmFlush(std::chrono::steady_clock::time_point at);
    std::chrono::steady_clock::time_point Flush(std::chrono::steady_clock::time_point now);
    // The time of the frame being handled: what it causes is queued as of then.
    void NoteInput() { lastInput = std::chrono::steady_clock::now(); }
    void Accept();
    void Tick();
    void Shutdown();
    std::optional<HttpResponse> Answer(const HttpRequest& request) {
        if (userHandler)
            if (auto r = userHandler(request)) return r;
        return defaultHandler(request);
    }

    // Declared before the io_context: handlers still queued at destruction release their
    // sessions while these are alive.
    ServerConfig config;
    HttpHandler userHandler, defaultHandler;
    RoomService service;
    std::unordered_set<WsSession*> sessions;
    std::unordered_set<std::shared_ptr<void>> httpSessions;
    std::vector<std::shared_ptr<WsSession>> dirty;
    std::vector<std::shared_ptr<WsSession>> soon;  // whose room's burst is complete
    bool flushPosted = false, soonPosted = false;
    bool acceptPaused = false;
    std::chrono::steady_clock::time_point lastInput;
    std::uint64_t writtenFrames = 0;

    asio::io_context ioc{1};
    asio::basic_socket_acceptor<tcp, Executor> acceptor{ioc};
    Timer tickTimer{ioc};
    Timer flushTimer{ioc};
    std::thread thread;
    clockid_t threadClock{};
    std::atomic<bool> running{false};
    bool started = false, stopping = false;
    std::uint16_t port = 0;
    double finalCpu = 0;
};
}  // namespace detail

// One WebSocket client. Keeps one write in flight; whatever the service delivers meanwhile is
// appended to `pending_` and goes out as the next frame.
class WsSession : public std::enable_shared_from_this<WsSession>, public PeerLink {
public:
    WsSession(Socket socket, detail::ServerCore& server)
        : ws_(std::move(socket)), server_(server), remote_(Endpoint(ws_.next_layer())) {
        server_.sessions.insert(this);
    }
    ~WsSession() override { server_.sessions.erase(this); }

    void Start(http::request<http::string_body> request) {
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

    void Deliver(std::string_view bytes) override {
        if (gone_) return;
        if (pending_.size() + bytes.size() > server_.config.MaxOutgoingBytes) {
            gone_ = true;
            asio::post(server_.ioc, [self = shared_from_this()] { self->DropSlow(); });
            return;
        }
        pending_.append(bytes);
        lastQueued_ = server_.lastInput;
        if (!writing_ && !queued_) {
            queued_ = true;
            firstQueued_ = lastQueued_;
            server_.dirty.push_back(shared_from_this());
            server_.ScheduleFlush(FlushDue());
        }
    }

    // Clients send on their room's ticks: this client's messages go once its room's burst is
    // quiet, and no later than the longest hold after the first of them.
    std::chrono::steady_clock::time_point FlushDue() const {
        const auto& c = server_.config;
        const auto latest = firstQueued_ + std::chrono::microseconds(c.FlushIntervalMicros);
        if (c.FlushQuietMicros == 0) return latest;
        const auto quiet = lastQueued_ + std::chrono::microseconds(c.FlushQuietMicros);
        return c.FlushIntervalMicros == 0 ? quiet : std::min(quiet, latest);
    }

    void Close(std::string_view reason) override {
        gone_ = true;
        closeReason_ = std::make_unique<std::string>(reason.substr(0, 120));
        // What was delivered before goes out first; the write's completion then closes.
        if (writing_) return;
        if (pending_.empty()) return DoClose();
        StartWrite();
    }

    void FlushNow() {
        queued_ = false;
        StartWrite();
    }

    void FlushSoon() override {
        if (!queued_ || gone_) return;
        server_.soon.push_back(shared_from_this());
        server_.FlushSoon();
    }
    bool Queued() const { return queued_; }

    // Server stopping: drop at once.
    void Kill() {
        if (!gone_ && id_) server_.service.Disconnect(id_, "server stopping");
        gone_ = true;
        beast::error_code ec;
        ws_.next_layer().close(ec);
    }

private:
    void OnAccept(beast::error_code ec) {
        if (ec) {
            engine::Log::Info("net: WebSocket handshake with " + remote_ + " failed: " + ec.message());
            return;
        }
        id_ = server_.service.Connect(this, remote_);
        DoRead();
    }

    void DoRead() {
        const std::size_t chunk = readBuf_.size() == 0 ? std::max(kFirstReadChunk, readBuf_.capacity()) : kReadChunk;
        ws_.async_read_some(readBuf_, chunk, beast::bind_front_handler(&WsSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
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
                server_.service.Receive(id_, std::string_view(static_cast<const char*>(data.data()), data.size()));
            }
            readBuf_.clear();
            if (readBuf_.capacity() > kKeepBufferBytes) readBuf_.shrink_to_fit();
            if (gone_) return;
        }
        DoRead();
    }

    void StartWrite() {
        if (writing_ || pending_.empty()) return;
        writing_ = true;
        ++server_.writtenFrames;
        std::swap(pending_, outgoing_);
        ws_.async_write(asio::buffer(outgoing_), beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t) {
        writing_ = false;
        outgoing_.clear();
        if (outgoing_.capacity() > kKeepBufferBytes) outgoing_.shrink_to_fit();
        if (ec) return Lost(ec);
        if (!pending_.empty()) return StartWrite();
        if (pending_.capacity() > kKeepBufferBytes) pending_.shrink_to_fit();
        if (closeReason_) DoClose();
    }

    void DoClose() {
        const auto reason = std::move(closeReason_);
        ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, reason ? *reason : std::string()),
                        [self = shared_from_this()](beast::error_code) {});
    }

    void DropSlow() {
        if (id_) server_.service.Disconnect(id_, "too slow: more than " + std::to_string(server_.config.MaxOutgoingBytes) + " bytes waiting");
        beast::error_code ec;
        ws_.next_layer().close(ec);
    }

    void Lost(const beast::error_code& ec) {
        if (gone_ || !id_) return;
        gone_ = true;
        server_.service.Disconnect(id_, IsNormalClose(ec) ? "closed" : "lost: " + ec.message());
    }

    websocket::stream<Socket, false> ws_;  // no permessage-deflate: frames are small MessagePack
    detail::ServerCore& server_;
    std::string remote_;
    PeerId id_ = 0;
    beast::flat_buffer readBuf_;
    std::string pending_, outgoing_;
    std::unique_ptr<std::string> closeReason_;  // while a close waits for the last write; rare, so kept off idle connections
    std::size_t discardedBytes_ = 0;
    std::chrono::steady_clock::time_point firstQueued_, lastQueued_;
    bool writing_ = false, queued_ = false, gone_ = false, discarding_ = false;
};

// Plain HTTP until a WebSocket upgrade arrives.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Socket socket, detail::ServerCore& server) : stream_(std::move(socket)), server_(server) {}

    void Start() { DoRead(); }
    void Kill() {
        beast::error_code ec;
        stream_.socket().close(ec);
    }

private:
    void DoRead() {
        parser_.emplace();
        parser_->header_limit(16 * 1024);
        parser_->body_limit(16 * 1024);
        stream_.expires_after(kHttpTimeout);
        http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec) return Finish();
        auto request = parser_->release();
        if (websocket::is_upgrade(request)) {
            stream_.expires_never();
            auto ws = std::make_shared<WsSession>(stream_.release_socket(), server_);
            ws->Start(std::move(request));
            return Finish();
        }
        Respond(request);
    }

    void Respond(const http::request<http::string_body>& request) {
        HttpRequest req;
        req.Method = std::string(request.method_string());
        std::optional<HttpResponse> answer;
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            answer = HttpResponse{405, "text/plain; charset=utf-8", "only GET\n", std::nullopt};
        else if (!ParseHttpTarget(std::string(request.target()), req))
            answer = HttpResponse{400, "text/plain; charset=utf-8", "bad request\n", std::nullopt};
        else
            answer = server_.Answer(req);
        if (!answer) answer = HttpResponse{404, "text/plain; charset=utf-8", "not found\n", std::nullopt};
        // The path only: a query may carry a key meant for another service.
        const std::string target(request.target());
        engine::Log::Info("net: http " + req.Method + " " + target.substr(0, std::min<size_t>(target.find('?'), 200)) + " -> " +
                          std::to_string(answer->Status) + " for " + Endpoint(stream_.socket()));

        const bool keepAlive = request.keep_alive();
        const bool head = request.method() == http::verb::head;
        if (answer->File) {
            http::file_body::value_type file;
            beast::error_code ec;
            file.open(answer->File->string().c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto res = std::make_shared<http::response<http::file_body>>(
                    std::piecewise_construct, std::make_tuple(std::move(file)), std::make_tuple(http::status::ok, request.version()));
                return Send(res, answer->ContentType, keepAlive, head);
            }
            answer = HttpResponse{404, "text/plain; charset=utf-8", "not found\n", std::nullopt};
        }
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer->Status), request.version());
        res->body() = std::move(answer->Body);
        Send(res, answer->ContentType, keepAlive, head);
    }

    template <class Response>
    void Send(const std::shared_ptr<Response>& res, const std::string& contentType, bool keepAlive, bool head) {
        res->set(http::field::server, "yomibi-server");
        res->set(http::field::content_type, contentType);
        res->keep_alive(keepAlive);
        res->prepare_payload();
        if (head) {
            auto headOnly = std::make_shared<http::response<http::empty_body>>(res->result(), res->version());
            headOnly->base() = res->base();
            return Write(headOnly, keepAlive);
        }
        Write(res, keepAlive);
    }

    template <class Response>
    void Write(const std::shared_ptr<Response>& res, bool keepAlive) {
        http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
            if (ec || !keepAlive) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(Socket::shutdown_send, ignored);
                return self->Finish();
            }
            self->DoRead();
        });
    }

    void Finish() { server_.httpSessions.erase(shared_from_this()); }

    beast::basic_stream<tcp, Executor> stream_;
    detail::ServerCore& server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void detail::ServerCore::ScheduleFlush(std::chrono::steady_clock::time_point due) {
    if (config.FlushQuietMicros == 0 && config.FlushIntervalMicros == 0) {
        if (flushPosted) return;
        flushPosted = true;
        // Runs after the handlers already queued: every message of this round goes out coalesced.
        asio::post(ioc, [this] {
            flushPosted = false;
            Flush(std::chrono::steady_clock::time_point::max());
        });
        return;
    }
    // Deadlines only move later, so an armed timer is never late for a newly queued client.
    if (flushPosted) return;
    flushPosted = true;
    ArmFlush(due);
}

// After the frames already read: a complete burst's clients go out together.
void detail::ServerCore::FlushSoon() {
    if (soonPosted) return;
    soonPosted = true;
    asio::post(ioc, [this] {
        soonPosted = false;
        auto list = std::move(soon);
        soon.clear();
        for (auto& session : list)
            if (session->Queued()) session->FlushNow();
        list.clear();
        if (soon.capacity() < list.capacity()) soon.swap(list);
    });
}

void detail::ServerCore::ArmFlush(std::chrono::steady_clock::time_point at) {
    flushTimer.expires_at(at);
    flushTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        flushPosted = false;
        // A little early is as good as on time: it saves a wake-up.
        const auto next = Flush(std::chrono::steady_clock::now() + std::chrono::microseconds(20));
        if (next != std::chrono::steady_clock::time_point::max()) {
            flushPosted = true;
            ArmFlush(next);
        }
    });
}

// Writes the clients whose messages are due by `now`; returns the earliest deadline left.
std::chrono::steady_clock::time_point detail::ServerCore::Flush(std::chrono::steady_clock::time_point now) {
    auto list = std::move(dirty);
    dirty.clear();
    auto next = std::chrono::steady_clock::time_point::max();
    for (auto& session : list) {
        if (!session->Queued()) continue;  // went early with its room's burst
        const auto due = session->FlushDue();
        if (due <= now) {
            session->FlushNow();
        } else {
            next = std::min(next, due);
            dirty.push_back(std::move(session));
        }
    }
    list.clear();
    if (dirty.empty() && dirty.capacity() < list.capacity()) dirty.swap(list);
    return next;
}

void detail::ServerCore::Accept() {
    acceptor.async_accept([this](beast::error_code ec, Socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: pause instead of spinning.
            if (!acceptPaused) engine::Log::Warning("net: accept failed: " + ec.message() + "; retrying in 100 ms");
            acceptPaused = true;
            auto timer = std::make_shared<Timer>(ioc, std::chrono::milliseconds(100));
            timer->async_wait([this, timer](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        acceptPaused = false;
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::keep_alive(true), ignored);
        const int idle = 60, interval = 10, probes = 3;  // a dead peer goes after about 90 s
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
        auto session = std::make_shared<HttpSession>(std::move(socket), *this);
        httpSessions.insert(session);
        session->Start();
        Accept();
    });
}

void detail::ServerCore::Tick() {
    tickTimer.expires_after(std::chrono::milliseconds(250));
    tickTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        service.Tick();
        Tick();
    });
}

void detail::ServerCore::Shutdown() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    finalCpu = ts.tv_sec + ts.tv_nsec / 1e9;
    beast::error_code ec;
    acceptor.close(ec);
    tickTimer.cancel();
    flushTimer.cancel();
    std::vector<WsSession*> open(sessions.begin(), sessions.end());
    for (WsSession* s : open) s->Kill();
    // Leaving players were announced to the others: drop those flushes with the sessions, now,
    // while the io_context the sessions belong to still exists.
    dirty.clear();
    soon.clear();
    auto http = std::move(httpSessions);
    for (auto& s : http) std::static_pointer_cast<HttpSession>(s)->Kill();
    ioc.stop();
}

Server::Server(ServerConfig config) : impl_(std::make_unique<detail::ServerCore>(std::move(config))) {
    impl_->defaultHandler = MakeDefaultHttpHandler(impl_->config);
}

Server::~Server() { Stop(); }

void Server::SetHttpHandler(HttpHandler handler) { impl_->userHandler = std::move(handler); }

std::uint16_t Server::Start(const std::string& host, std::uint16_t port) {
    detail::ServerCore& s = *impl_;
    if (s.started) {
        engine::Log::Error("net: server already started");
        return 0;
    }
    s.started = true;
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        engine::Log::Error("net: cannot listen on \"" + host + "\": not an IP address");
        return 0;
    }
    const tcp::endpoint endpoint(address, port);
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        engine::Log::Error("net: cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
        s.acceptor.close(ec);
        return 0;
    }
    s.port = s.acceptor.local_endpoint().port();
    s.Accept();
    s.Tick();
    s.running = true;
    s.thread = std::thread([&s] { s.ioc.run(); });
    pthread_getcpuclockid(s.thread.native_handle(), &s.threadClock);
    engine::Log::Info("net: yomibi-server listening on " + host + ":" + std::to_string(s.port));
    return s.port;
}

void Server::Stop() {
    detail::ServerCore& s = *impl_;
    if (!s.running || s.stopping) return;
    s.stopping = true;
    asio::post(s.ioc, [&s] { s.Shutdown(); });
    s.thread.join();
    s.running = false;
    engine::Log::Info("net: server on port " + std::to_string(s.port) + " stopped");
}

bool Server::IsRunning() const { return impl_->running; }
std::uint16_t Server::Port() const { return impl_->port; }

RoomServiceStats Server::Stats() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return s.service.Stats();
    std::promise<RoomServiceStats> result;
    asio::post(s.ioc, [&] { result.set_value(s.service.Stats()); });
    return result.get_future().get();
}

std::uint64_t Server::WrittenFrames() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return s.writtenFrames;
    std::promise<std::uint64_t> result;
    asio::post(s.ioc, [&] { result.set_value(s.writtenFrames); });
    return result.get_future().get();
}

std::size_t Server::ConnectionCount() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return 0;
    std::promise<std::size_t> result;
    asio::post(s.ioc, [&] { result.set_value(s.service.PeerCount()); });
    return result.get_future().get();
}

double Server::CpuSeconds() const {
    const detail::ServerCore& s = *impl_;
    if (!s.running) return s.finalCpu;
    timespec ts{};
    if (clock_gettime(s.threadClock, &ts) != 0) return s.finalCpu;
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace net
