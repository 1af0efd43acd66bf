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
#include "net/server/flush_window.h"
#include "net/server/http.h"
#include "net/server/listener.h"
#include "net/server/room_service.h"
#include "net/server/server_config.h"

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
        : config(std::move(c)),
          service(config),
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
    std::vector<FlushEntry> dirty;                 // a heap, the soonest due first
    std::vector<std::shared_ptr<WsSession>> soon;  // whose room's burst is complete
    bool flushPosted = false, soonPosted = false;
    SteadyTime flushArmedAt = SteadyTime::max();  // max: the flush timer waits for nothing
    std::uint64_t flushArming = 0;  // tells a stale timer completion from the current one
    SteadyTime lastInput, nextLoadSample;
    FlushWindow window;
    std::unique_ptr<ThreadBusyClock> busyClock;  // made on the IO thread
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
