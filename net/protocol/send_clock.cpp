/*
 * Puts send ticks on a shared wall-clock grid: a rate becomes a period, a room's phase becomes an
 * offset within it, and the next tick follows from both.
 */
#include "net/protocol/send_clock.h"

#include <chrono>

namespace net {

std::int64_t SendTickPeriodNanos(double ticksPerSecond) {
    // Written as a negation so that NaN also yields 0.
    if (!(ticksPerSecond > 0)) return 0;
    return static_cast<std::int64_t>(1e9 / ticksPerSecond + 0.5);
}

std::uint32_t RoomTickPhase(std::uint64_t n) {
    // 40503 / 65536 is the golden ratio's fractional part, 0.618...
    return static_cast<std::uint32_t>((n * 40503u) % kTickPhaseUnits);
}

std::int64_t TickPhaseNanos(std::uint32_t phase, std::int64_t periodNanos) {
    if (periodNanos <= 0) return 0;
    return static_cast<std::int64_t>(static_cast<double>(phase % kTickPhaseUnits) /
                                     kTickPhaseUnits * static_cast<double>(periodNanos));
}

std::int64_t NextSendTickNanos(std::int64_t wallNanos, std::int64_t periodNanos,
                               std::int64_t phaseNanos) {
    if (periodNanos <= 0) return wallNanos;
    std::int64_t since = (wallNanos - phaseNanos) % periodNanos;
    // The remainder is negative when the clock is below the phase: wall 10, phase 30, period 100
    // gives -20, then 80, so the next tick is 30.
    if (since < 0) since += periodNanos;
    return wallNanos - since + periodNanos;
}

std::int64_t WallClockNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace net
