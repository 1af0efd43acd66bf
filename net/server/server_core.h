#pragma once
// What the IO side of a server shares: its config, room service, sessions and flush schedule.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "net/server/asio_types.h"
#include "net/server/http.h"
#include "net/server/listener.h"
#include "net/server/room_service.h"
#include "net/server/server_config.h"
#include "net/server/status_board.h"

#include <time.h>

namespace net {

class WsSession;

namespace detail {
struct ServerCore {
    explicit ServerCore(ServerConfig c) : config(std::move(c)), service(config), board(config.NodeName) {}

    // A client has messages waiting, due to go out at `due` unless more come.
    void ScheduleFlush(std::chrono::steady_clock::time_point due);
    void FlushSoon();
    void ArmFlush(std::chrono::steady_clock::time_point at);
    std::chrono::steady_clock::time_point Flush(std::chrono::steady_clock::time_point now);
    // The time of the frame being handled: what it causes is queued as of then.
    void NoteInput() { lastInput = std::chrono::steady_clock::now(); }
    void Tick();
    void Shutdown();
    // The app's own handler, then the status pages, the app's routes, the version sheet and the
    // files, then the app's fallbacks for what those do not hold.
    std::optional<HttpResponse> Answer(const HttpRequest& request) {
        if (userHandler)
            if (auto r = userHandler(request)) return r;
        if (statusHandler)
            if (auto r = statusHandler(request)) return r;
        for (const auto& route : routes)
            if (auto r = route(request)) return r;
        auto r = defaultHandler(request);
        if (!r || r->Status == 404)
            for (const auto& fallback : fallbacks)
                if (auto f = fallback(request)) return f;
        return r;
    }
    ServerMetrics& Metrics() { return service.Metrics(); }

    // Declared before the io_context: handlers still queued at destruction release their
    // sessions while these are alive.
    ServerConfig config;
    HttpHandler userHandler, defaultHandler, statusHandler;
    std::vector<HttpHandler> routes, fallbacks;
    RoomService service;
    StatusBoard board;
    std::unordered_set<WsSession*> sessions;
    std::unordered_set<std::shared_ptr<void>> httpSessions;
    std::vector<std::shared_ptr<WsSession>> dirty;
    std::vector<std::shared_ptr<WsSession>> soon;  // whose room's burst is complete
    bool flushPosted = false, soonPosted = false;
    std::chrono::steady_clock::time_point lastInput;
    std::uint64_t writtenFrames = 0;

    asio::io_context ioc{1};
    Listener listener{*this};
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
}  // namespace net
