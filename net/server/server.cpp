// The server's public face: starts and stops the IO thread, and reads counters on it.
#include "net/server/server.h"

#include <pthread.h>
#include <time.h>

#include <future>

#include "engine/core/log.h"
#include "net/server/server_core.h"

namespace net {

Server::Server(ServerConfig config)
    : impl_(std::make_unique<detail::ServerCore>(std::move(config))) {
    impl_->defaultHandler = MakeDefaultHttpHandler(impl_->config);
}

Server::~Server() {
    Stop();
}

void Server::SetHttpHandler(HttpHandler handler) {
    impl_->userHandler = std::move(handler);
}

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
    ec = s.listener.Listen(endpoint);
    if (ec) {
        engine::Log::Error("net: cannot listen on " + host + ":" + std::to_string(port) + ": " +
                           ec.message());
        return 0;
    }
    s.port = s.listener.LocalPort();
    s.listener.Accept();
    s.Tick();
    s.running = true;
    s.thread = std::thread([&s] {
        s.busyClock = std::make_unique<ThreadBusyClock>();
        s.ioc.run();
    });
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

bool Server::IsRunning() const {
    return impl_->running;
}
std::uint16_t Server::Port() const {
    return impl_->port;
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
