#include "net/server/server_core.h"

#include "net/server/http_session.h"
#include "net/server/websocket_session.h"

namespace net::detail {

void ServerCore::ScheduleFlush(std::chrono::steady_clock::time_point due) {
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

void ServerCore::ArmFlush(std::chrono::steady_clock::time_point at) {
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
std::chrono::steady_clock::time_point ServerCore::Flush(std::chrono::steady_clock::time_point now) {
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

void ServerCore::Tick() {
    tickTimer.expires_after(std::chrono::milliseconds(250));
    tickTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        service.Tick();
        Tick();
    });
}

void ServerCore::Shutdown() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    finalCpu = ts.tv_sec + ts.tv_nsec / 1e9;
    listener.Close();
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

}  // namespace net::detail
