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

#include <time.h>

namespace net {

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
