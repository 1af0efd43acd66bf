#pragma once
// The server's counters, gauges and histograms, and their Prometheus text form. The IO thread is
// the only writer; any thread may read. A value is a relaxed atomic written by a plain load and
// store, so counting costs the hot path no locked instruction and a scrape takes no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

class Counter {
public:
    void Add(std::uint64_t n = 1) {
        value_.store(value_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    std::uint64_t Value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

class Gauge {
public:
    void Set(std::int64_t v) { value_.store(v, std::memory_order_relaxed); }
    std::int64_t Value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> value_{0};
};

// Fixed upper bounds; an observation counts in the first bucket whose bound it does not exceed.
template <std::size_t N>
class Histogram {
public:
    explicit constexpr Histogram(std::array<double, N> bounds) : bounds_(bounds) {}
    void Observe(double v) {
        std::size_t i = 0;
        while (i < N && v > bounds_[i]) ++i;
        buckets_[i].Add();
        sum_.store(sum_.load(std::memory_order_relaxed) + v, std::memory_order_relaxed);
    }
    const std::array<double, N>& Bounds() const { return bounds_; }
    // Bucket N is past the last bound.
    std::uint64_t Bucket(std::size_t i) const { return buckets_[i].Value(); }
    double Sum() const { return sum_.load(std::memory_order_relaxed); }

private:
    std::array<double, N> bounds_;
    std::array<Counter, N + 1> buckets_;
    std::atomic<double> sum_{0};
};

// Why the server threw a client out.
enum class DropCause : std::uint8_t { Flood, TooSlow, Limit, Count_ };
const char* ToString(DropCause cause);

struct ServerMetrics {
    // Refusal codes are the protocol's error codes; codes past the table count in the last slot.
    static constexpr std::size_t kRefusalCodes = 64;

    std::string Node;  // the node label of every series; set before the server starts

    // Gauges, refreshed on the room service's tick.
    Gauge WebSocketConnections, HttpConnections;
    Gauge Rooms, Players, InactivePlayers, LobbyMembers;

    // WebSocket traffic: frames, messages and payload bytes, each way.
    Counter FramesIn, FramesOut, MessagesIn, MessagesOut, BytesIn, BytesOut;
    std::array<Counter, kRefusalCodes> Refusals;
    std::array<Counter, static_cast<std::size_t>(DropCause::Count_)> Drops;
    Counter HttpRequests;

    // Messages in each received frame.
    Histogram<8> MessagesPerFrame{{1, 2, 4, 8, 16, 32, 64, 128}};
    // From the first message a client is sent to the write of the frame that carries it, in
    // seconds: what the server's coalescing and queueing add to a relay.
    Histogram<11> RelayLatency{
        {0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1}};

    void Refused(int code) {
        Refusals[code > 0 && code < static_cast<int>(kRefusalCodes) ? code : kRefusalCodes - 1]
            .Add();
    }
    void Dropped(DropCause cause) { Drops[static_cast<std::size_t>(cause)].Add(); }
};

// Every series in the Prometheus text exposition format (version 0.0.4).
std::string RenderPrometheus(const ServerMetrics& metrics);
// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);

}  // namespace net
