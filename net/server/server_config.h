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
    // This server's name among the nodes of a cluster: the node label of its metrics and its row
    // on the status page. Empty: the host name.
    std::string NodeName;
    // /metrics, /status and its data are served (an operator may close them to the public).
    bool ServeStatus = true;
    // The room property the status page shows as a room's city.
    std::string StatusCityProperty = "CityName";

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

    // ---- limits: what one address, client or room may hold. 0 turns a count limit off.
    std::size_t MaxConnectionsPerAddress = 32;
    double RoomsCreatedPerMinute = 30;  // per client, with a burst of as many
    std::size_t MaxRooms = 10000;
    // Longer times asked for by a room's creator are cut to these.
    std::int32_t MaxEmptyRoomTtlMillis = 5 * 60 * 1000;
    std::int32_t MaxPlayerTtlMillis = 5 * 60 * 1000;
    std::size_t MaxRoomProperties = 64;
    std::size_t MaxRoomPropertiesBytes = 16 * 1024;
    // Keys a room shows in the lobby, and the encoded bytes of what they show.
    std::size_t MaxLobbyProperties = 8;
    std::size_t MaxLobbyPropertiesBytes = 1024;
    // Everything a joiner is sent about a room (properties, objects, kept calls) stays below
    // this, so a room can always be joined: kept well under MaxOutgoingBytes.
    std::size_t MaxRoomStateBytes = 4 << 20;
    std::size_t MaxObjectsPerMember = 1000;
    std::size_t MaxKeptCallsPerMember = 1000;
    std::size_t MaxMemberStateBytes = 1 << 20;  // a member's objects and kept calls, encoded
    // Rooms a full lobby list holds; later changes still come one room at a time.
    std::size_t LobbyPageRooms = 100;
    // Output waiting for all clients together; past it the client with the most waiting goes.
    std::size_t MaxOutgoingBytesTotal = 512 << 20;
    // What a close waits for before the connection is cut: the last write and the peer's reply.
    std::uint32_t CloseGraceMillis = 1000;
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
    // below FlushIntervalMicros the hold never grows. Half a send period at the default 10 ticks
    // a second: frames of clients out of step then carry about half a period of messages, and
    // the longest wait stays well inside the period.
    std::uint32_t FlushMaxWindowMicros = 50000;
    // A client that lets this much output pile up unread is dropped as too slow.
    std::size_t MaxOutgoingBytes = 32 << 20;

    // A node of a cluster: rooms and lobby are shared with the other servers on this Redis
    // ("redis://HOST:PORT"; empty: a lone server). PublicUrl is the address clients are sent
    // to for this server's rooms ("ws://HOST:PORT/").
    std::string RedisUrl;
    std::string PublicUrl;
    // A node's rooms leave the other nodes' lobbies at most this long after it died.
    std::uint32_t ClusterTtlMillis = 3000;
    // Lobby changes of this node are gathered this long before they go to the others.
    std::uint32_t ClusterLobbyFlushMillis = 50;

    // An HTTP connection that sends nothing of its request, or reads nothing of its answer, for
    // this long is closed.
    double HttpTimeoutSeconds = 30;

    // Static files served over HTTP GET from this folder (empty: none).
    std::filesystem::path FilesRoot;
    // The version sheet answered at /spreadsheets/d/<id>/gviz/tq, a header row first.
    std::string VersionSheetId;  // empty: any id
    std::vector<std::vector<std::string>> VersionSheet = {{"Key", "Version"},
                                                          {"AppVersion", YOMIBI_VERSION}};

    // Defaults with FilesRoot = dataDir/files, overridden by dataDir/server.json when it exists.
    // A file that cannot be read is logged and the defaults are kept.
    // `configFile`, when given, is read in place of dataDir/server.json (an installed server
    // keeps its settings under /etc and its files in its data folder).
    static ServerConfig Load(const std::filesystem::path& dataDir,
                             const std::filesystem::path& configFile = {});
    // Settings that contradict each other are brought in line (logged): a room must fit what a
    // joiner may be sent.
    void Settle();
    // One line per setting: its key in server.json, its value and what it limits.
    std::string Describe() const;
};

// The host name, or "local" when it has none.
std::string DefaultNodeName();

}  // namespace net
