#pragma once
// What the IO side of a server shares: its config, room service, sessions and flush schedule.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "net/server/asio_types.h"
#include "net/server/flush_window.h"
#include "net/server/http.h"
#include "net/server/listener.h"
#include "net/server/room_service.h"
#include "net/server/server_config.h"
#include "net/server/status_board.h"

#include <time.h>

namespace net {

class WsSession;

namespace detail {
using SteadyTime = std::chrono::steady_clock::time_point;

// A client's messages waiting for their hold, by when they are due. `Serial` tells an entry
// of a hold that has gone already (with its room's burst) from the current one.
struct FlushEntry {
    SteadyTime Due;
    std::uint64_t Serial = 0;
    std::shared_ptr<WsSession> Session;
    bool operator>(const FlushEntry& o) const { return Due > o.Due; }
};

struct ServerCore {
    explicit ServerCore(ServerConfig c)
        : config((c.Settle(), std::move(c))),
          service(config),
          board(config.NodeName),
          window(config.FlushIntervalMicros, config.FlushMaxWindowMicros) {}

    // A client has messages waiting, due to go out at `entry.Due` unless more come.
    void ScheduleFlush(FlushEntry entry);
    void FlushSoon();
    void ArmFlush(SteadyTime at);
    SteadyTime Flush(SteadyTime now);
    // The time of the frame being handled: what it causes is queued as of then.
    void NoteInput() {
        lastInput = std::chrono::steady_clock::now();
        if (lastInput >= nextLoadSample) SampleLoad();
    }
    void SampleLoad();
    void Tick();
    // Withdraws the listings, then says goodbye to every client; `done` runs on the loop.
    void Drain(std::function<void()> done);
    // Tells every client the server goes away, then stops once they are closed or the close
    // grace is over.
    void Shutdown();
    void FinishShutdown();
    // Output for all clients is over its budget: the client with the most waiting goes.
    void ShedOutgoing();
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
    std::vector<FlushEntry> dirty;                 // a heap, the soonest due first
    std::vector<std::shared_ptr<WsSession>> soon;  // whose room's burst is complete
    bool flushPosted = false, soonPosted = false;
    SteadyTime flushArmedAt = SteadyTime::max();  // max: the flush timer waits for nothing
    std::uint64_t flushArming = 0;  // tells a stale timer completion from the current one
    SteadyTime lastInput, nextLoadSample;
    FlushWindow window;
    std::unique_ptr<ThreadBusyClock> busyClock;  // made on the IO thread
    std::uint64_t writtenFrames = 0;
    std::function<std::unique_ptr<RoomDirectory>(asio::io_context&, RoomService&, StatusBoard&)>
        directoryFactory;
    std::unique_ptr<RoomDirectory> directory;  // null for a lone server
    std::size_t outgoingBytes = 0;             // held for all clients, written or waiting
    bool draining = false, stopped = false;

    asio::io_context ioc{1};
    Listener listener{*this};
    Timer tickTimer{ioc};
    Timer flushTimer{ioc};
    Timer shutdownTimer{ioc};
    std::thread thread;
    clockid_t threadClock{};
    std::atomic<bool> running{false};
    bool started = false, stopping = false;
    std::uint16_t port = 0;
    double finalCpu = 0;
};
}  // namespace detail
}  // namespace net
