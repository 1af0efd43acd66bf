#pragma once
// Settings of yomibi-server, read from DATA/server.json. Every key is optional.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace net {

struct ServerConfig {
    std::string ServerName = "yomibi";

    // Frames larger than this are refused (dropped; the client stays connected).
    std::size_t MaxFrameBytes = 64 * 1024;
    // Flood limits per client: a sustained rate and a burst allowance. Past them the client is
    // disconnected.
    double FloodMessagesPerSecond = 1000;
    double FloodBurstMessages = 10000;
    double FloodBytesPerSecond = 1 << 20;
    double FloodBurstBytes = 8 << 20;
    // Kept calls stored per room; past the cap a new kept call is refused.
    std::size_t MaxKeptCallsPerRoom = 5000;
    std::size_t MaxObjectsPerRoom = 10000;
    // Messages for a client are coalesced into one frame per flush. Clients send on shared ticks
    // (docs/protocol.md), so a room's messages come as a burst: the server flushes once no frame
    // has arrived for FlushQuietMicros, and at the latest FlushIntervalMicros after the first
    // message waited. With FlushQuietMicros 0, FlushIntervalMicros is a fixed window from the
    // first message, and both 0 flush after every round of the IO loop. A room's burst that is
    // complete (everyone heard in its previous burst has sent again) goes without either wait.
    std::uint32_t FlushQuietMicros = 150;
    std::uint32_t FlushIntervalMicros = 1000;
    // Clients out of step cost a frame per message. As the IO thread gets busy, the hold grows
    // from FlushIntervalMicros up to this, counted from the first message waiting, without the
    // quiet wait (a complete burst still goes at once); as it gets idle, it shrinks back. At or
    // below FlushIntervalMicros the hold never grows.
    std::uint32_t FlushMaxWindowMicros = 30000;
    // A client that lets this much output pile up unread is dropped as too slow.
    std::size_t MaxOutgoingBytes = 32 << 20;

    // Static files served over HTTP GET from this folder (empty: none).
    std::filesystem::path FilesRoot;
    // The version sheet answered at /spreadsheets/d/<id>/gviz/tq, a header row first.
    std::string VersionSheetId;  // empty: any id
    std::vector<std::vector<std::string>> VersionSheet = {{"Key", "Version"},
                                                          {"AppVersion", YOMIBI_VERSION}};

    // Defaults with FilesRoot = dataDir/files, overridden by dataDir/server.json when it exists.
    // A file that cannot be read is logged and the defaults are kept.
    static ServerConfig Load(const std::filesystem::path& dataDir);
};

}  // namespace net
