#pragma once
// The clients' sending rule. Every client of a room writes its held messages (streams) on the
// same wall-clock instants: multiples of the tick period, shifted by a phase that the room's
// name decides. A room's updates then reach the server as one short burst, which it relays as
// one frame per recipient; different rooms' bursts fall at different times.

#include <cstdint>
#include <string_view>

namespace net {

constexpr double kDefaultSendTicksPerSecond = 10;

// Tick period in nanoseconds for a rate in ticks per second (0 or less: 0, no ticks).
std::int64_t SendTickPeriodNanos(double ticksPerSecond);
// FNV-1a (64-bit) of the room name, modulo the period.
std::int64_t RoomTickPhaseNanos(std::string_view roomName, std::int64_t periodNanos);
// The first tick strictly after `wallNanos` (nanoseconds since the Unix epoch).
std::int64_t NextSendTickNanos(std::int64_t wallNanos, std::int64_t periodNanos, std::int64_t phaseNanos);
// The system clock in nanoseconds since the Unix epoch.
std::int64_t WallClockNanos();

}  // namespace net
