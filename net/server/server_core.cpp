#include "net/server/server_core.h"

#include <algorithm>
#include <functional>

#include "net/server/http_session.h"
#include "net/server/websocket_session.h"

namespace net::detail {

void ServerCore::ScheduleFlush(FlushEntry entry) {
    const SteadyTime due = entry.Due;
    dirty.push_back(std::move(entry));
    std::push_heap(dirty.begin(), dirty.end(), std::greater<>());
    if (config.FlushQuietMicros == 0 && window.Micros() == 0) {
        if (flushPosted) return;
        flushPosted = true;
        // Runs after the handlers already queued: every message of this round goes out coalesced.
        asio::post(ioc, [this] {
            flushPosted = false;
            Flush(SteadyTime::max());
        });
        return;
    }
    // A hold that shrank since the timer was armed can be due before it.
    if (due < flushArmedAt) ArmFlush(due);
}

// After the frames already read: a complete burst's clients go out together.
void ServerCore::FlushSoon() {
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

void ServerCore::ArmFlush(SteadyTime at) {
    flushArmedAt = at;
    const std::uint64_t arming = ++flushArming;
    flushTimer.expires_at(at);  // cancels the wait before, if any
    flushTimer.async_wait([this, arming](beast::error_code ec) {
        if (ec || arming != flushArming) return;
        flushArmedAt = SteadyTime::max();
        // A little early is as good as on time: it saves a wake-up, and with a long hold it
        // lets the clients due close together go in one.
        const auto early = std::max(std::chrono::microseconds(20),
                                    std::chrono::microseconds(window.Micros() / 16));
        const auto next = Flush(std::chrono::steady_clock::now() + early);
        if (next != SteadyTime::max()) ArmFlush(next);
    });
}

// Writes the clients whose messages are due by `now`; returns the earliest deadline left.
SteadyTime ServerCore::Flush(SteadyTime now) {
    while (!dirty.empty() && dirty.front().Due <= now) {
        std::pop_heap(dirty.begin(), dirty.end(), std::greater<>());
        FlushEntry entry = std::move(dirty.back());
        dirty.pop_back();
        if (!entry.Session->Holds(entry.Serial)) continue;  // went early with its room's burst
        // More may have come since: a quiet wait moves later.
        entry.Due = entry.Session->FlushDue();
        if (entry.Due <= now) {
            entry.Session->FlushNow();
        } else {
            dirty.push_back(std::move(entry));
            std::push_heap(dirty.begin(), dirty.end(), std::greater<>());
        }
    }
    return dirty.empty() ? SteadyTime::max() : dirty.front().Due;
}

// The IO thread's load decides how long clients' messages may be held.
void ServerCore::SampleLoad() {
    nextLoadSample = lastInput + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(FlushWindow::kSampleSeconds));
    if (!busyClock) return;
    const auto times = busyClock->Read();
    window.Sample(std::chrono::duration<double>(lastInput.time_since_epoch()).count(), times.Run,
                  times.Wait, writeSeconds);
}

void ServerCore::Tick() {
    tickTimer.expires_after(std::chrono::milliseconds(250));
    tickTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        service.Tick();
        Metrics().WebSocketConnections.Set(static_cast<std::int64_t>(sessions.size()));
        Metrics().HttpConnections.Set(static_cast<std::int64_t>(httpSessions.size()));
        Tick();
    });
}

void ServerCore::Drain(std::function<void()> done) {
    service.BeginDrain();
    auto goodbye = [this, done = std::move(done)] {
        std::vector<WsSession*> open(sessions.begin(), sessions.end());
        for (WsSession* s : open) s->GoAway();
        done();
    };
    if (!directory) return goodbye();
    directory->Withdraw(std::move(goodbye));
}

void ServerCore::Shutdown() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    finalCpu = ts.tv_sec + ts.tv_nsec / 1e9;
    listener.Close();
    // Rooms closing now leave their listings to expire: the directory is not told any more.
    if (directory) {
        directory->Stop();
        service.SetDirectory(nullptr);
        directory.reset();
    }
    tickTimer.cancel();
    flushTimer.cancel();
    auto http = std::move(httpSessions);
    for (auto& s : http) std::static_pointer_cast<HttpSession>(s)->Kill();
    std::vector<std::shared_ptr<WsSession>> open;
    for (WsSession* s : sessions) open.push_back(s->shared_from_this());
    if (open.empty()) return FinishShutdown();
    draining = true;
    for (auto& s : open) s->GoAway();
    open.clear();
    // Leaving players were announced to the others: those flushes go with the sessions.
    dirty.clear();
    soon.clear();
    shutdownTimer.expires_after(std::chrono::milliseconds(config.CloseGraceMillis + 100));
    shutdownTimer.async_wait([this](beast::error_code ec) {
        if (!ec) FinishShutdown();
    });
}

void ServerCore::FinishShutdown() {
    if (!draining && stopped) return;
    draining = false;
    stopped = true;
    shutdownTimer.cancel();
    std::vector<WsSession*> open(sessions.begin(), sessions.end());
    for (WsSession* s : open) s->Kill();
    dirty.clear();
    soon.clear();
    ioc.stop();
}

void ServerCore::ShedOutgoing() {
    WsSession* worst = nullptr;
    for (WsSession* s : sessions)
        if (!s->Gone() && (!worst || s->Waiting() > worst->Waiting())) worst = s;
    if (worst)
        worst->DropSlow("too slow: the server's output budget of " +
                        std::to_string(config.MaxOutgoingBytesTotal) +
                        " bytes is used up and this client has the most waiting");
}

}  // namespace net::detail
