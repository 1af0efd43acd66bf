#include "net/protocol/send_clock.h"

#include <chrono>

namespace net {

std::int64_t SendTickPeriodNanos(double ticksPerSecond) {
    if (!(ticksPerSecond > 0)) return 0;
    return static_cast<std::int64_t>(1e9 / ticksPerSecond + 0.5);
}

std::int64_t RoomTickPhaseNanos(std::string_view roomName, std::int64_t periodNanos) {
    if (periodNanos <= 0) return 0;
    std::uint64_t h = 14695981039346656037ull;
    for (char c : roomName) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(h % static_cast<std::uint64_t>(periodNanos));
}

std::int64_t NextSendTickNanos(std::int64_t wallNanos, std::int64_t periodNanos, std::int64_t phaseNanos) {
    if (periodNanos <= 0) return wallNanos;
    std::int64_t since = (wallNanos - phaseNanos) % periodNanos;
    if (since < 0) since += periodNanos;
    return wallNanos - since + periodNanos;
}

std::int64_t WallClockNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace net
