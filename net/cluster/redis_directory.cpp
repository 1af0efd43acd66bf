/*
 * Joins this server to others that share one lobby through Redis. Each node keeps expiring keys
 * for its address, status report and listings, claims the names of the rooms it hosts, and
 * publishes changed listings on a channel. In return it hears the others' messages, polls for live
 * nodes and reads a node's listings whole when some may have been missed. What it learns is kept
 * in nodes_, which feeds the lobby, the status board and the answers of Locate while Redis is
 * away. Sequence numbers settle which news is newer when a message and a snapshot cross.
 */
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include "net/cluster/redis_directory.h"

#include <hiredis/hiredis.h>

#include <random>

#include "engine/core/log.h"
#include "net/cluster/node_report.h"
#include "net/cluster/pieces.h"
#include "net/protocol/codec.h"
#include "net/server/room_service.h"
#include "net/server/status_board.h"

namespace net::cluster {
namespace {

// The set of node ids; then, per node id, its address, its hash of listings and its report; per
// room name, the id of the claiming node; and the channel for changes. All nodes on one Redis must
// agree on these names.
const std::string kNodes = "yomibi:nodes";
const std::string kNodePrefix = "yomibi:node:";
const std::string kRoomsPrefix = "yomibi:rooms:";
const std::string kClaimPrefix = "yomibi:room:";
const std::string kStatusPrefix = "yomibi:status:";
const std::string kChannel = "yomibi:lobby";
// Not a room name: names hold no control characters.
const std::string kSeqField = "\x01seq";

// Which node hosts a name; claims it for ARGV[1] when asked and nobody (alive) does.
const char* const kClaimScript = R"lua(
local owner = redis.call('GET', KEYS[1])
if owner == ARGV[1] then
  if ARGV[3] == '1' then redis.call('PEXPIRE', KEYS[1], ARGV[2]) end
  return {owner, ''}
end
if owner then
  local url = redis.call('GET', ARGV[4] .. owner)
  if url then return {owner, url} end
end
if ARGV[3] == '1' then
  redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
  return {ARGV[1], ''}
end
return {'', ''}
)lua";

// The owner is compared and the key deleted inside one script, which Redis runs without
// interruption, so a claim another node has taken over meanwhile is not deleted.
const char* const kReleaseScript = R"lua(
for _, k in ipairs(KEYS) do
  if redis.call('GET', k) == ARGV[1] then redis.call('DEL', k) end
end
return 0
)lua";

// The same ownership test as for releasing: a claim lost to another node must not have its life
// extended from here.
const char* const kRenewClaimsScript = R"lua(
for _, k in ipairs(KEYS) do
  if redis.call('GET', k) == ARGV[1] then redis.call('PEXPIRE', k, ARGV[2]) end
end
return 0
)lua";

// The live nodes as id, url, report, id, url, report ... (a node that writes no report has "");
// sweeps out the ids whose key expired.
const char* const kLiveNodesScript = R"lua(
local out = {}
for _, id in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  local url = redis.call('GET', ARGV[1] .. id)
  if url then
    out[#out + 1] = id; out[#out + 1] = url
    out[#out + 1] = redis.call('GET', ARGV[2] .. id) or ''
  else
    redis.call('SREM', KEYS[1], id)
  end
end
return out
)lua";

// Sixteen hex digits, 64 bits in all. Each RedisDirectory gets a new id, so a restarted server
// counts as a new node and its earlier claims become free once the old address key expires.
std::string NewNodeId() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) id += kHex[device() & 0xF];
    return id;
}

// The view points into the reply and is valid only as long as the reply is. Null, nil and other
// reply types give an empty view, so a missing value looks like an empty one.
std::string_view Str(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string_view(r->str, r->len)
               : std::string_view();
}

// One listing: seq, lobby, the room as one RoomList message carries it.
bool ParseListing(std::string_view& in, std::uint64_t& seq, std::string& lobby, RoomInfo& info) {
    // Moves `in` past what it read even when it then fails, so after false the caller cannot go on
    // to a next listing.
    std::string_view seqText, lobbyText, encoded;
    if (!Take(in, seqText) || !Take(in, lobbyText) || !Take(in, encoded) || !ToNumber(seqText, seq))
        return false;
    std::vector<ServerMessage> messages;
    std::string error;
    // The room travels in the ordinary wire format; anything but exactly one message with exactly
    // one room is refused.
    if (!DecodeServerFrame(encoded, messages, error) || messages.size() != 1) return false;
    auto* list = std::get_if<RoomListMsg>(&messages[0]);
    if (!list || list->Rooms.size() != 1) return false;
    lobby = lobbyText;
    info = std::move(list->Rooms[0]);
    return true;
}

}  // namespace

// There are two connections because one that has subscribed is set aside for messages. Only the
// command connection logs outages, so each is reported once.
RedisDirectory::RedisDirectory(boost::asio::io_context& ioc, RoomService& service,
                               StatusBoard& board, ClusterSettings settings)
    : ioc_(ioc),
      service_(service),
      board_(board),
      settings_(std::move(settings)),
      nodeId_(NewNodeId()),
      commands_(ioc, settings_.RedisHost, settings_.RedisPort, true),
      subscription_(ioc, settings_.RedisHost, settings_.RedisPort, false),
      tickTimer_(ioc),
      flushTimer_(ioc) {}

RedisDirectory::~RedisDirectory() {
    Stop();
}

void RedisDirectory::Start() {
    stopped_ = false;
    engine::Log::Info("cluster: node " + nodeId_ + " at " + settings_.PublicUrl +
                      " joins the cluster on Redis " + settings_.RedisHost + ":" +
                      std::to_string(settings_.RedisPort));
    // Set before the connections start, so the first connect is not missed. It is OnCommandsUp,
    // not the first Tick, that registers this node.
    commands_.OnUp = [this] { OnCommandsUp(); };
    subscription_.OnUp = [this] { OnSubscriptionUp(); };
    commands_.Start();
    subscription_.Start();
    Tick();
}

// Only closes things down: keys and claims stay in Redis until they expire, unless Withdraw
// removed them first.
void RedisDirectory::Stop() {
    if (stopped_) return;
    stopped_ = true;
    *alive_ = false;
    tickTimer_.cancel();
    flushTimer_.cancel();
    commands_.Stop();
    subscription_.Stop();
}

// ---- this node's presence, claims and listings

void RedisDirectory::OnCommandsUp() {
    // PollNodes measures its grace period from here. Renew then goes before Reclaim because the
    // claim script treats a claim as free when its owner has no address key, so that key has to
    // exist first.
    upSince_ = std::chrono::steady_clock::now();
    Renew();
    Reclaim();
    PollNodes();
}

void RedisDirectory::Tick() {
    // With a Ttl of 20 s this runs every 5 s, so a few renewals can fail before the keys expire.
    // The timer goes on while Redis is away and merely skips the work.
    tickTimer_.expires_after(settings_.Ttl / 4);
    tickTimer_.async_wait([this, alive = alive_](const boost::system::error_code& ec) {
        if (ec || !*alive) return;
        if (commands_.IsUp()) {
            Renew();
            PollNodes();
        }
        Tick();
    });
}

void RedisDirectory::Renew() {
    const std::string ttl = std::to_string(settings_.Ttl.count());
    // Written anew rather than just extended, so a key that has expired comes back. The id is
    // added again for the same reason: another node's poll removes ids that have no address key.
    commands_.Command({"SET", kNodePrefix + nodeId_, settings_.PublicUrl, "PX", ttl});
    commands_.Command({"SADD", kNodes, nodeId_});
    commands_.Command({"PEXPIRE", kRoomsPrefix + nodeId_, ttl});
    commands_.Command({"SET", kStatusPrefix + nodeId_,
                       EncodeNodeReport(board_.Local(service_, StatusClockSeconds())), "PX", ttl});
    // Claims outlive a node for long (a dead node's claims are taken over at once anyway):
    // renewing them is rare.
    const auto claimTtl = settings_.Ttl * 20;
    // With a Ttl of 15 s claims last 300 s and are renewed about every 100 s, so one missed round
    // does not lose them.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastClaimRenewal_ < claimTtl / 3) return;
    lastClaimRenewal_ = now;
    // EVAL wants the number of keys ahead of the keys, so the "0" is overwritten once the rooms
    // have been counted.
    std::vector<std::string> args{"EVAL", kRenewClaimsScript, "0"};
    std::size_t keys = 0;
    service_.ForEachHostedRoom([&](const std::string&, const RoomInfo& info, bool) {
        args.push_back(kClaimPrefix + info.Name);
        ++keys;
    });
    if (keys == 0) return;
    args[2] = std::to_string(keys);
    args.push_back(nodeId_);
    args.push_back(std::to_string(claimTtl.count()));
    commands_.Command(args);
}

// After (re)connecting: Redis may have lost everything. Every hosted room is claimed again and
// the listings are written anew; a name another node took meanwhile stays with both.
void RedisDirectory::Reclaim() {
    const std::string claimTtl = std::to_string((settings_.Ttl * 20).count());
    std::vector<std::string> hset{"HSET", kRoomsPrefix + nodeId_};
    std::string payload;
    Put(payload, nodeId_);
    Put(payload, settings_.PublicUrl);
    service_.ForEachHostedRoom([&](const std::string& lobby, const RoomInfo& info, bool listed) {
        const std::string name = info.Name;
        // The claim is asked for even if another node holds it. The script gives a name away only
        // when its owner has no address key, so the reply shows who has it now.
        commands_.Command(
            {"EVAL", kClaimScript, "1", kClaimPrefix + name, nodeId_, claimTtl, "1", kNodePrefix},
            [this, name](const redisReply* r) {
                if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2) return;
                if (Str(r->element[0]) != nodeId_)
                    engine::Log::Warning(
                        "cluster: room \"" + name + "\" was created here and on node " +
                        std::string(Str(r->element[0])) + " while Redis was away; both stay");
            });
        // An unlisted room is claimed, so players can still be sent to it, but it goes into
        // neither the hash nor the message.
        if (!listed) return;
        const std::string listing = Listing(++seq_, lobby, info);
        hset.push_back(name);
        hset.push_back(listing);
        payload += listing;
    });
    dirty_.clear();
    // Rooms that closed while Redis was away would otherwise stay in the hash.
    commands_.Command({"DEL", kRoomsPrefix + nodeId_});
    // Records how far the hash reaches, which ApplySnapshot needs to tell a removed room from one
    // newer than the snapshot. It also gives HSET a pair to write when no room is listed.
    hset.push_back(kSeqField);
    hset.push_back(std::to_string(seq_));
    commands_.Command(hset);
    // A hash created by HSET has no expiry, so it must be set afterwards.
    commands_.Command({"PEXPIRE", kRoomsPrefix + nodeId_, std::to_string(settings_.Ttl.count())});
    commands_.Command({"PUBLISH", kChannel, payload});
}

// Sequence number 7 in lobby "main" starts as "1:74:main", followed by the encoded room as a third
// piece. ParseListing reads the same three in this order.
std::string RedisDirectory::Listing(std::uint64_t seq, const std::string& lobby,
                                    const RoomInfo& info) const {
    std::string encoded;
    Encode(encoded, ServerMessage{RoomListMsg{false, {info}}});
    std::string out;
    Put(out, std::to_string(seq));
    Put(out, lobby);
    Put(out, encoded);
    return out;
}

void RedisDirectory::Publish(const std::string& lobby, const RoomInfo& info) {
    if (stopped_) return;
    // Keyed by room name, so several changes within one LobbyFlush leave only the latest to send.
    // Later changes do not restart the timer, which bounds the delay under steady traffic.
    dirty_[info.Name] = {lobby, info};
    if (flushArmed_) return;
    flushArmed_ = true;
    flushTimer_.expires_after(settings_.LobbyFlush);
    flushTimer_.async_wait([this, alive = alive_](const boost::system::error_code& ec) {
        if (ec || !*alive) return;
        flushArmed_ = false;
        FlushListings();
    });
}

// One batch: the hash written, the removed rooms deleted from it, one message to every node.
void RedisDirectory::FlushListings() {
    if (dirty_.empty()) return;
    if (!commands_.IsUp()) {
        dirty_.clear();  // written whole when Redis is back
        return;
    }
    const std::string hash = kRoomsPrefix + nodeId_;
    std::vector<std::string> hset{"HSET", hash}, hdel{"HDEL", hash};
    std::string payload;
    Put(payload, nodeId_);
    Put(payload, settings_.PublicUrl);
    for (auto& [name, change] : dirty_) {
        const std::string listing = Listing(++seq_, change.first, change.second);
        // A removed room leaves the hash but still goes into the message with its own number,
        // since the other nodes learn of the removal from there.
        if (change.second.RemovedFromList) {
            hdel.push_back(name);
        } else {
            hset.push_back(name);
            hset.push_back(listing);
        }
        payload += listing;
    }
    dirty_.clear();
    hset.push_back(kSeqField);
    hset.push_back(std::to_string(seq_));
    commands_.Command(hset);
    // HDEL without a field is an error, and the first two elements are only the command and the
    // hash.
    if (hdel.size() > 2) commands_.Command(hdel);
    commands_.Command({"PEXPIRE", hash, std::to_string(settings_.Ttl.count())});
    // Published after the hash is written: a node that subscribes first and reads the hash
    // afterwards finds each change in one or the other, perhaps in both.
    commands_.Command({"PUBLISH", kChannel, payload});
}

void RedisDirectory::Release(const std::string& room) {
    // While Redis is away the claim is left to run out; Renew extends only the claims of hosted
    // rooms.
    if (!commands_.IsUp()) return;
    commands_.Command({"EVAL", kReleaseScript, "1", kClaimPrefix + room, nodeId_});
}

void RedisDirectory::Locate(const std::string& room, bool claim,
                            std::function<void(Location)> done) {
    // Here `done` runs before Locate returns.
    if (!commands_.IsUp()) return done(FromCache(room));
    // A Redis that stops answering without closing must not hold the player: after a while
    // the answer comes from what this node knows, as when Redis is down.
    constexpr std::chrono::milliseconds kPatience{1000};
    // The timer and the reply both hold this one function. Whichever comes first empties it, and
    // the other then finds nothing to call, so `done` runs at most once.
    auto answer = std::make_shared<std::function<void(Location)>>(std::move(done));
    auto give = [answer](Location where) {
        if (!*answer) return;
        auto f = std::move(*answer);
        *answer = nullptr;
        f(std::move(where));
    };
    // The reply callback also holds the timer, which keeps it from being destroyed, and so
    // cancelled, when Locate returns.
    auto timer = std::make_shared<boost::asio::steady_timer>(ioc_, kPatience);
    timer->async_wait([this, room, give, alive = alive_](const boost::system::error_code& ec) {
        if (ec || !*alive) return;
        engine::Log::Warning("cluster: Redis did not answer for room \"" + room +
                             "\" within 1 s; deciding from what this node knows");
        give(FromCache(room));
    });
    const std::string claimTtl = std::to_string((settings_.Ttl * 20).count());
    commands_.Command({"EVAL", kClaimScript, "1", kClaimPrefix + room, nodeId_, claimTtl,
                       claim ? "1" : "0", kNodePrefix},
                      [this, room, give, timer](const redisReply* r) {
                          timer->cancel();
                          // Null arrives when the connection is lost before the answer; the player
                          // is then placed as if Redis were down.
                          if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2)
                              return give(FromCache(room));
                          const std::string_view owner = Str(r->element[0]),
                                                 url = Str(r->element[1]);
                          // The script returns an address only for another node that is alive. It
                          // returns none when this node holds the claim, or when nobody does and
                          // no claim was asked for.
                          if (!owner.empty() && owner != nodeId_ && !url.empty())
                              return give({Location::Where::Elsewhere, std::string(url)});
                          // Just after Redis came back, the room's own node may not have claimed
                          // it again yet while this node still lists it there: send the player on
                          // rather than open a second room of that name.
                          if (!service_.HostsRoom(room)) {
                              Location known = FromCache(room);
                              if (known.At == Location::Where::Elsewhere) {
                                  // The script may have just given this node the claim; it is
                                  // handed back so that the node really hosting the room can take
                                  // it.
                                  if (owner == nodeId_) Release(room);
                                  return give(std::move(known));
                              }
                          }
                          // Also the answer when no claim was asked for and nobody hosts the room.
                          give({Location::Where::Here, ""});
                      });
}

// Redis is away: a room another node listed is still there; anything else is created here
// and claimed when Redis is back.
RoomDirectory::Location RedisDirectory::FromCache(const std::string& room) const {
    for (const auto& [id, node] : nodes_) {
        auto it = node.Rooms.find(room);
        // Entries of removed rooms stay in the map for their sequence numbers, so being found is
        // not enough.
        if (it != node.Rooms.end() && !it->second.Info.RemovedFromList)
            return {Location::Where::Elsewhere, node.Url};
    }
    return {Location::Where::Here, ""};
}

// For a planned departure: the others drop the rooms at once instead of waiting for keys to
// expire.
void RedisDirectory::Withdraw(std::function<void()> done) {
    // A flush still waiting on its timer would write listings back after the keys are deleted;
    // with nothing pending it does nothing.
    dirty_.clear();
    if (!commands_.IsUp()) return done();
    std::vector<std::string> release{"EVAL", kReleaseScript, "0"};
    std::string payload;
    Put(payload, nodeId_);
    Put(payload, settings_.PublicUrl);
    std::size_t keys = 0;
    service_.ForEachHostedRoom([&](const std::string& lobby, const RoomInfo& info, bool) {
        release.push_back(kClaimPrefix + info.Name);
        ++keys;
        // Sent as removals with new numbers, so they outrank whatever the others hold for these
        // rooms.
        RoomInfo gone = info;
        gone.RemovedFromList = true;
        gone.PlayerCount = 0;
        payload += Listing(++seq_, lobby, gone);
    });
    release[2] = std::to_string(keys);
    release.push_back(nodeId_);
    commands_.Command(
        {"DEL", kNodePrefix + nodeId_, kRoomsPrefix + nodeId_, kStatusPrefix + nodeId_});
    commands_.Command({"SREM", kNodes, nodeId_});
    if (keys > 0) commands_.Command(release);
    // Commands on one connection are carried out in order, so the reply to this last one means the
    // earlier ones have been handled. `done` also runs if the connection is lost, but not after
    // Stop, so the caller has to wait for it before stopping.
    commands_.Command({"PUBLISH", kChannel, payload},
                      [done = std::move(done)](const redisReply*) { done(); });
}

// ---- the other nodes

void RedisDirectory::OnSubscriptionUp() {
    // Messages may have been missed while away: every node is read whole again.
    for (auto& [id, node] : nodes_) node.NeedsSnapshot = true;
    // Redis forgets the subscription with the connection, so this is sent on every connect. The
    // confirmation and each message are both three-part arrays told apart by the first part. If
    // the command connection is still down at the confirmation, OnCommandsUp polls later.
    subscription_.Subscribe(kChannel, [this](const redisReply* r) {
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return;
        const std::string_view kind = Str(r->element[0]);
        // Read the others whole once the subscription holds, so no change falls in between.
        if (kind == "subscribe" && commands_.IsUp()) return PollNodes();
        if (kind == "message") ApplyMessage(Str(r->element[2]));
    });
}

void RedisDirectory::PollNodes() {
    commands_.Command(
        {"EVAL", kLiveNodesScript, "1", kNodes, kNodePrefix, kStatusPrefix},
        [this](const redisReply* r) {
            if (!r || r->type != REDIS_REPLY_ARRAY) return;
            std::unordered_map<std::string, std::pair<std::string, std::string>> live;
            // The script returns flat triples, so entries 0 to 2 are the first node and 3 to 5 the
            // second; an incomplete last triple is ignored.
            for (std::size_t i = 0; i + 2 < r->elements; i += 3)
                live.emplace(Str(r->element[i]),
                             std::pair(Str(r->element[i + 1]), Str(r->element[i + 2])));
            // This node's own rooms must not come back to it as remote ones.
            live.erase(nodeId_);
            Changes changes;
            // Just after (re)connecting, the others may not have registered again yet.
            if (std::chrono::steady_clock::now() - upSince_ > settings_.Ttl) {
                // The ids are copied out first, because DropNode erases from nodes_ and would
                // invalidate this loop's iterator.
                std::vector<std::string> dead;
                for (const auto& [id, node] : nodes_)
                    if (live.count(id) == 0) dead.push_back(id);
                for (const auto& id : dead) DropNode(id, changes);
            }
            for (const auto& [id, heard] : live) {
                Node& node = nodes_[id];
                node.Url = heard.first;
                node.Report = heard.second;
                ShowNode(id, node);
                if (!node.NeedsSnapshot) continue;
                // Cleared before asking, so the next poll does not ask again while the answer is
                // under way; a failed read sets it again.
                node.NeedsSnapshot = false;
                // The reply looks the node up by id instead of keeping the reference, since the
                // node may be dropped before it arrives.
                commands_.Command({"HGETALL", kRoomsPrefix + id},
                                  [this, id = id](const redisReply* all) {
                                      if (!all || all->type != REDIS_REPLY_ARRAY) {
                                          if (auto it = nodes_.find(id); it != nodes_.end())
                                              it->second.NeedsSnapshot = true;
                                          return;
                                      }
                                      ApplySnapshot(id, all);
                                  });
            }
            Tell(changes);
        });
}

void RedisDirectory::ApplySnapshot(const std::string& id, const redisReply* all) {
    auto nodeIt = nodes_.find(id);
    if (nodeIt == nodes_.end()) return;  // dropped meanwhile
    Node& node = nodeIt->second;
    // The number up to which the snapshot is complete. If it is 40, a known room missing from the
    // hash is gone when its entry has number 35, but stays with 42, which a message brought after
    // the hash was read.
    std::uint64_t snapshotSeq = 0;
    std::unordered_map<std::string, bool> present;
    Changes changes;
    for (std::size_t i = 0; i + 1 < all->elements; i += 2) {
        const std::string name(Str(all->element[i]));
        std::string_view value = Str(all->element[i + 1]);
        if (name == kSeqField) {
            ToNumber(value, snapshotSeq);
            continue;
        }
        Entry entry;
        if (!ParseListing(value, entry.Seq, entry.Lobby, entry.Info)) continue;
        present[name] = true;
        Apply(node, name, std::move(entry), changes);
    }
    // Listed before, missing now, and not changed since the snapshot was taken: gone.
    for (auto it = node.Rooms.begin(); it != node.Rooms.end();) {
        if (present.count(it->first) == 0 && it->second.Seq <= snapshotSeq) {
            // For an entry already marked removed the lobby was told earlier, so it is erased
            // silently.
            if (!it->second.Info.RemovedFromList) {
                RoomInfo gone = it->second.Info;
                gone.RemovedFromList = true;
                gone.PlayerCount = 0;
                changes[it->second.Lobby].push_back(std::move(gone));
            }
            it = node.Rooms.erase(it);
        } else {
            ++it;
        }
    }
    Tell(changes);
    ShowNode(id, node);
}

void RedisDirectory::ApplyMessage(std::string_view payload) {
    std::string_view id, url;
    // Redis delivers a message to its sender's subscription too, so this node's own are skipped.
    if (!Take(payload, id) || !Take(payload, url) || id == nodeId_) return;
    Node& node = nodes_[std::string(id)];
    node.Url = url;
    Changes changes;
    while (!payload.empty()) {
        Entry entry;
        // Without a readable listing here, the start of the next one is unknown, so the rest of
        // the message is dropped.
        if (!ParseListing(payload, entry.Seq, entry.Lobby, entry.Info)) break;
        const std::string name = entry.Info.Name;
        Apply(node, name, std::move(entry), changes);
    }
    Tell(changes);
}

void RedisDirectory::Apply(Node& node, const std::string& name, Entry entry, Changes& changes) {
    auto it = node.Rooms.find(name);
    // Equal numbers count as old too, because the same listing can arrive both by message and in a
    // snapshot.
    if (it != node.Rooms.end() && it->second.Seq >= entry.Seq) return;  // older news
    const bool wasListed = it != node.Rooms.end() && !it->second.Info.RemovedFromList;
    // The removal of a room the lobby here never showed is not passed on.
    if (wasListed || !entry.Info.RemovedFromList) changes[entry.Lobby].push_back(entry.Info);
    // Removals are stored as well. If a message removed a room with number 9 and a late snapshot
    // still lists it with number 6, the stored 9 keeps it from coming back.
    node.Rooms[name] = std::move(entry);
}

// Only collects the removals in `changes`; the caller passes them on with Tell. `id` is used after
// the erase, so it must not refer to the key inside nodes_.
void RedisDirectory::DropNode(const std::string& id, Changes& changes) {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) return;
    std::size_t listed = 0;
    for (auto& [name, entry] : it->second.Rooms) {
        if (entry.Info.RemovedFromList) continue;
        RoomInfo gone = entry.Info;
        gone.RemovedFromList = true;
        gone.PlayerCount = 0;
        changes[entry.Lobby].push_back(std::move(gone));
        ++listed;
    }
    engine::Log::Info("cluster: node " + id + " at " + it->second.Url + " is gone; its " +
                      std::to_string(listed) + " listed rooms leave the lobby");
    nodes_.erase(it);
    board_.DropRemote(id);
}

// Once a poll: the listings a node's rooms changed by since are shown with the next one.
void RedisDirectory::ShowNode(const std::string& id, const Node& node) const {
    // Holds pointers into node.Rooms instead of copies, so the map must not change during this
    // call.
    std::vector<const RoomInfo*> listed;
    listed.reserve(node.Rooms.size());
    for (const auto& [name, entry] : node.Rooms) listed.push_back(&entry.Info);
    board_.SetRemote(id, NodeFromReport(node.Report, id, listed, settings_.CityProperty),
                     StatusClockSeconds());
}

// Each lobby gets a single call with all of its changes.
void RedisDirectory::Tell(Changes& changes) {
    for (auto& [lobby, rooms] : changes)
        if (!rooms.empty()) service_.RemoteRoomsChanged(lobby, rooms);
}

// `f` runs while nodes_ is being walked and must not change it. A name listed by two nodes after
// an outage is passed once for each.
void RedisDirectory::ForEachRemote(const std::string& lobby,
                                   const std::function<void(const RoomInfo&)>& f) const {
    for (const auto& [id, node] : nodes_)
        for (const auto& [name, entry] : node.Rooms)
            if (!entry.Info.RemovedFromList && entry.Lobby == lobby) f(entry.Info);
}

}  // namespace net::cluster
