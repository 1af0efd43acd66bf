#pragma once
// The nodes the status page lists: this node's own status, taken from its room service, and
// whatever other nodes of a cluster report about themselves. Used on the IO thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/server/room_service.h"

namespace net {

struct NodeStatus {
    std::string Name;
    std::int64_t Connections = 0, Rooms = 0, Players = 0, LobbyMembers = 0;
    double MessagesInPerSecond = 0, MessagesOutPerSecond = 0;
    std::vector<RoomSummary> RoomList;  // the fullest rooms first, at most kMaxRooms
    // Rooms kept out of the lobby that RoomList does not hold (another node counts its own).
    std::int64_t UnlistedRooms = 0;
};

// Monotonic seconds: the clock of every `now` below.
double StatusClockSeconds();

class StatusBoard {
public:
    static constexpr std::size_t kMaxRooms = 200;
    // A node that has not reported for this long is taken off the list.
    static constexpr double kNodeTimeoutSeconds = 15;
    // This node's own status is taken again when older than this.
    static constexpr double kRefreshSeconds = 0.5;

    explicit StatusBoard(std::string localNode) : localNode_(std::move(localNode)) {}

    const std::string& LocalNode() const { return localNode_; }
    // This node as of `now` (monotonic seconds): at most one room walk per kRefreshSeconds,
    // however many pages poll.
    const NodeStatus& Local(const RoomService& service, double now);
    // Another node as last heard of, under `key` (its name, or its id in a cluster): a newer
    // report under the same key replaces it.
    void SetRemote(const std::string& key, NodeStatus status, double now);
    // The node under `key` is gone: off the list at once.
    void DropRemote(const std::string& key) { remotes_.erase(key); }
    // Every node, this one first, as the status page's JSON.
    std::string Json(const RoomService& service, double now);

private:
    struct Remote {
        NodeStatus Status;
        double Seen = 0;
    };
    std::string localNode_;
    NodeStatus local_;
    double takenAt_ = -1;
    std::uint64_t lastIn_ = 0, lastOut_ = 0;
    std::map<std::string, Remote> remotes_;
    std::map<std::string, std::uint64_t> lastRoomIn_;  // by room name, as of takenAt_
};

}  // namespace net
