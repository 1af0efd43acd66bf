#pragma once
// The room directory and the shared lobby of a cluster of servers, kept in Redis.
//
// Each server (node) has a random id. It renews, every quarter of the time to live:
//   yomibi:node:<id>   its public URL, expiring after the time to live
//   yomibi:nodes       the set of node ids (dead ones are swept out by whoever polls)
//   yomibi:rooms:<id>  hash: room name -> listing of each listed room it hosts, same expiry
//   yomibi:status:<id> its report for the others' status pages (node_report.h), same expiry
// and claims each room name it hosts in
//   yomibi:room:<name> the id of the hosting node (claimed by a script, so one node wins)
// Listing changes go out batched on the channel "yomibi:lobby"; a node that was away reads the
// hashes again. docs/cluster.md tells the whole story.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/cluster/redis_connection.h"
#include "net/server/room_directory.h"

namespace net {
class RoomService;
class StatusBoard;
}  // namespace net

namespace net::cluster {

struct ClusterSettings {
    std::string RedisHost = "127.0.0.1";
    std::uint16_t RedisPort = 6379;
    std::string PublicUrl;  // where clients are sent for this node's rooms
    // A node's listings outlive its last renewal by this; it renews four times as often.
    std::chrono::milliseconds Ttl{3000};
    // Listing changes of this node are gathered for this long, then published together.
    std::chrono::milliseconds LobbyFlush{50};
    // The listed room property the status page shows as a room's city.
    std::string CityProperty = "CityName";
};

class RedisDirectory : public RoomDirectory {
public:
    // The other nodes, as heard of here, are shown on `board`; it must outlive the directory.
    RedisDirectory(boost::asio::io_context& ioc, RoomService& service, StatusBoard& board,
                   ClusterSettings settings);
    ~RedisDirectory() override;

    // On the service's loop.
    void Start();
    void Stop();
    const std::string& NodeId() const { return nodeId_; }

    void Locate(const std::string& room, bool claim, std::function<void(Location)> done) override;
    void Publish(const std::string& lobby, const RoomInfo& info) override;
    void Release(const std::string& room) override;
    void ForEachRemote(const std::string& lobby,
                       const std::function<void(const RoomInfo&)>& f) const override;
    void Withdraw(std::function<void()> done) override;

private:
    struct Entry {
        std::uint64_t Seq = 0;
        std::string Lobby;
        RoomInfo Info;  // RemovedFromList: gone, kept so an older snapshot cannot bring it back
    };
    struct Node {
        std::string Url;
        std::unordered_map<std::string, Entry> Rooms;
        bool NeedsSnapshot = true;
        std::string Report;  // its status report, as of the last poll
    };
    // Changes to tell the service, by lobby.
    using Changes = std::unordered_map<std::string, std::vector<RoomInfo>>;

    void OnCommandsUp();
    void OnSubscriptionUp();
    void Tick();
    void Renew();
    void PollNodes();
    void Reclaim();
    void FlushListings();
    void ApplySnapshot(const std::string& id, const struct redisReply* reply);
    void ApplyMessage(std::string_view payload);
    void Apply(Node& node, const std::string& name, Entry entry, Changes& changes);
    void DropNode(const std::string& id, Changes& changes);
    void ShowNode(const std::string& id, const Node& node) const;
    void Tell(Changes& changes);
    Location FromCache(const std::string& room) const;
    std::string Listing(std::uint64_t seq, const std::string& lobby, const RoomInfo& info) const;

    boost::asio::io_context& ioc_;
    RoomService& service_;
    StatusBoard& board_;
    ClusterSettings settings_;
    std::string nodeId_;
    RedisConnection commands_, subscription_;
    boost::asio::steady_timer tickTimer_, flushTimer_;
    bool flushArmed_ = false, stopped_ = true;
    std::uint64_t seq_ = 0;
    std::unordered_map<std::string, std::pair<std::string, RoomInfo>> dirty_;  // by room name
    std::unordered_map<std::string, Node> nodes_;                              // the other nodes
    std::chrono::steady_clock::time_point upSince_, lastClaimRenewal_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace net::cluster
