// The server's public face: starts and stops the IO thread, and reads counters on it.
#include "net/server/server.h"

#include <pthread.h>
#include <time.h>

#include <future>

#include "engine/core/log.h"
#include "net/server/server_core.h"
#include "net/server/status_page.h"

namespace net {

// The name is settled before the config moves into the core, so the metrics, UpdateNode and
// NodeName() all see the same one.
Server::Server(ServerConfig config) {
    if (config.NodeName.empty()) config.NodeName = DefaultNodeName();
    impl_ = std::make_unique<detail::ServerCore>(std::move(config));
    // The status handlers below keep this reference and are stored in the core itself. The core
    // sits on the heap and isn't replaced, so the reference holds as long as they do.
    detail::ServerCore& s = *impl_;
    s.defaultHandler = MakeDefaultHttpHandler(s.config);
    s.Metrics().Node = s.config.NodeName;
    // Both run on the IO thread: the metrics read atomics, the page's data walks the rooms at
    // most twice a second however many pages poll.
    if (s.config.ServeStatus)
        s.statusHandler =
            MakeStatusPageHandler({[&s] { return RenderPrometheus(s.Metrics()); },
                                   [&s] { return s.board.Json(s.service, StatusClockSeconds()); }});
}

Server::~Server() {
    Stop();
}

// Keeps the factory only. Start calls it once the port is bound, so a factory set later is not
// used.
void Server::SetDirectory(DirectoryFactory factory) {
    impl_->directoryFactory = std::move(factory);
}

void Server::SetHttpHandler(HttpHandler handler) {
    impl_->userHandler = std::move(handler);
}

void Server::AddHttpRoute(HttpHandler handler) {
    impl_->routes.push_back(std::move(handler));
}

void Server::AddHttpFallback(HttpHandler handler) {
    impl_->fallbacks.push_back(std::move(handler));
}

const ServerMetrics& Server::Metrics() const {
    return impl_->service.Metrics();
}

std::string Server::MetricsText() const {
    return RenderPrometheus(impl_->service.Metrics());
}

const std::string& Server::NodeName() const {
    return impl_->config.NodeName;
}

void Server::UpdateNode(NodeStatus status) {
    detail::ServerCore& s = *impl_;
    // A report under this node's own name is not another node.
    if (status.Name == s.config.NodeName) return;
    if (!s.running) return s.board.SetRemote(status.Name, std::move(status), StatusClockSeconds());
    asio::post(s.ioc, [&s, status = std::move(status)]() mutable {
        // The key is copied out first, because the status it comes from is moved in the next call.
        const std::string key = status.Name;
        s.board.SetRemote(key, std::move(status), StatusClockSeconds());
    });
}

// Everything before the thread is created runs on the caller's thread, with no IO thread yet to
// share the core with. Each failure returns 0 with running still false, so Stop then has nothing
// to join.
std::uint16_t Server::Start(const std::string& host, std::uint16_t port) {
    detail::ServerCore& s = *impl_;
    if (s.started) {
        engine::Log::Error("net: server already started");
        return 0;
    }
    // Set before the address is checked, so a Start that fails also uses up the server.
    s.started = true;
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        engine::Log::Error("net: cannot listen on \"" + host + "\": not an IP address");
        return 0;
    }
    const tcp::endpoint endpoint(address, port);
    ec = s.listener.Listen(endpoint);
    if (ec) {
        engine::Log::Error("net: cannot listen on " + host + ":" + std::to_string(port) + ": " +
                           ec.message());
        return 0;
    }
    // Read back from the listener because port 0 lets the system choose. This number is logged,
    // returned and given by Port().
    s.port = s.listener.LocalPort();
    s.listener.Accept();
    s.Tick();
    if (s.directoryFactory) {
        s.directory = s.directoryFactory(s.ioc, s.service, s.board);
        s.service.SetDirectory(s.directory.get());
        // Only queued here. It runs on the IO thread once the loop below starts, when the service
        // already has its directory.
        asio::post(s.ioc, [&s] { s.directory->Start(); });
    }
    s.running = true;
    s.thread = std::thread([&s] {
        s.busyClock = std::make_unique<ThreadBusyClock>();
        s.ioc.run();
    });
    // This clock counts the IO thread's CPU time and can be read from other threads, which
    // CpuSeconds() relies on. It is valid only while that thread exists.
    pthread_getcpuclockid(s.thread.native_handle(), &s.threadClock);
    engine::Log::Info("net: yomibi-server listening on " + host + ":" + std::to_string(s.port));
    return s.port;
}

// Must not be called on the IO thread, which can't join itself. A second call, such as the
// destructor's after an explicit Stop, finds running false and returns.
void Server::Stop() {
    detail::ServerCore& s = *impl_;
    if (!s.running || s.stopping) return;
    s.stopping = true;
    asio::post(s.ioc, [&s] { s.Shutdown(); });
    s.thread.join();
    // Cleared after the join, since the readers below touch the core directly once running is
    // false. Cleared earlier, they would race the IO thread's last work.
    s.running = false;
    engine::Log::Info("net: server on port " + std::to_string(s.port) + " stopped");
}

void Server::Drain(std::chrono::milliseconds timeout) {
    detail::ServerCore& s = *impl_;
    if (!s.running || s.stopping) return;
    // Shared with the posted work because the wait below may give up first. The promise must then
    // outlive this call for the late set_value.
    auto finished = std::make_shared<std::promise<void>>();
    auto future = finished->get_future();
    asio::post(s.ioc, [&s, finished] { s.Drain([finished] { finished->set_value(); }); });
    // The timeout bounds this wait and not the draining, which goes on in the IO loop. The server
    // keeps running either way until Stop.
    if (future.wait_for(timeout) != std::future_status::ready)
        engine::Log::Warning("net: draining took longer than " + std::to_string(timeout.count()) +
                             " ms; stopping anyway");
    else
        engine::Log::Info("net: drained: no new rooms, listings withdrawn, clients told");
}

bool Server::IsRunning() const {
    return impl_->running;
}
std::uint16_t Server::Port() const {
    return impl_->port;
}

// While the server runs, the read is posted to the IO thread and the caller blocks for the answer;
// otherwise it is made directly. Capturing the local promise by reference works because get()
// waits until it is set. Called on the IO thread itself, this would wait forever. The readers
// below follow the same pattern.
NodeStatus Server::LocalStatus() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return s.board.Local(s.service, StatusClockSeconds());
    std::promise<NodeStatus> result;
    asio::post(s.ioc, [&] { result.set_value(s.board.Local(s.service, StatusClockSeconds())); });
    return result.get_future().get();
}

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

std::uint32_t Server::FlushHoldMicros() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return s.window.Micros();
    std::promise<std::uint32_t> result;
    asio::post(s.ioc, [&] { result.set_value(s.window.Micros()); });
    return result.get_future().get();
}

// Without a running IO thread the answer is 0, and the service is not asked.
std::size_t Server::ConnectionCount() const {
    detail::ServerCore& s = *impl_;
    if (!s.running) return 0;
    std::promise<std::size_t> result;
    asio::post(s.ioc, [&] { result.set_value(s.service.PeerCount()); });
    return result.get_future().get();
}

// Reads the thread's clock without posting, so a busy loop doesn't delay it. Two seconds and
// 500,000,000 nanoseconds give 2.5. When the server isn't running or the clock can't be read, the
// stored final figure is returned.
double Server::CpuSeconds() const {
    const detail::ServerCore& s = *impl_;
    if (!s.running) return s.finalCpu;
    timespec ts{};
    if (clock_gettime(s.threadClock, &ts) != 0) return s.finalCpu;
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace net
