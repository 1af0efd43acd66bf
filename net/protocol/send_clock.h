#pragma once
// The clients' sending rule. Every client of a room writes its held messages (streams) on the
// same wall-clock instants: multiples of the tick period, shifted by a phase that the server
// gives the room. A room's updates then reach the server as one short burst, which it relays as
// one frame per recipient; the server spreads different rooms' bursts over the tick.

#include <cstdint>

namespace net {

constexpr double kDefaultSendTicksPerSecond = 10;

// Tick period in nanoseconds for a rate in ticks per second (0 or less: 0, no ticks).
std::int64_t SendTickPeriodNanos(double ticksPerSecond);
constexpr std::uint32_t kTickPhaseUnits = 65536;
// The phase of the n-th room a server opens (n from 0), in 65536ths of a tick: successive
// multiples of the golden ratio, so that any number of rooms lie evenly apart.
std::uint32_t RoomTickPhase(std::uint64_t n);
// A phase in 65536ths of a tick as nanoseconds of a tick of `periodNanos`.
std::int64_t TickPhaseNanos(std::uint32_t phase, std::int64_t periodNanos);
// The first tick strictly after `wallNanos` (nanoseconds since the Unix epoch).
std::int64_t NextSendTickNanos(std::int64_t wallNanos, std::int64_t periodNanos,
                               std::int64_t phaseNanos);
// The system clock in nanoseconds since the Unix epoch.
std::int64_t WallClockNanos();

}  // namespace net
