/*
 * Keeps a room's object and kept-call accounting in step with its contents, hands out actor
 * numbers, and implements the token bucket and log limiter that each client carries. Objects live
 * in a map by creation sequence, with a second map from view id to iterators into it, so both must
 * change together. Adding or removing an object or kept call also adjusts the usage entry of its
 * owner or sender and the room's byte total. The room service reads these figures when it applies
 * its limits.
 */
#include "net/server/room.h"

#include <algorithm>

#include "net/protocol/codec.h"

namespace net {

// Refills for the time since the last call, then subtracts the amount even when it refuses, so the
// balance can go below zero and has to be earned back. With a rate of 5 and 2 tokens left, taking
// 4 leaves -2 and fails; a second later there are 3, and taking 3 succeeds.
bool TokenBucket::Take(double amount, double now) {
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
    tokens_ -= amount;
    return tokens_ >= 0;
}

// Counts the line whether or not it is to be written. The `allowed` given on a kind's first call
// is the one that stays in force.
bool LogLimiter::First(std::string_view kind, std::uint64_t allowed) {
    for (auto& k : kinds_)
        if (k.Name == kind) return ++k.Count <= k.Allowed;
    kinds_.push_back({std::string(kind), 1, allowed});
    return allowed >= 1;
}

std::string LogLimiter::HeldBack() const {
    std::string out;
    for (const auto& k : kinds_) {
        if (k.Count <= k.Allowed) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(k.Count - k.Allowed) + " more " + k.Name;
    }
    return out;
}

NetObject* Room::FindObject(std::int32_t viewId) {
    auto it = byViewId_.find(viewId);
    return it == byViewId_.end() ? nullptr : &it->second->second;
}

void Room::AddObject(NetObject object) {
    const std::int32_t viewId = object.Created.ViewId;
    MemberUsage& owner = usage_[object.Created.Owner];
    ++owner.Objects;
    owner.Bytes += object.Encoded.size();
    objectBytes_ += object.Encoded.size();
    byViewId_[viewId] = objects_.emplace(nextSequence_++, std::move(object)).first;
}

void Room::Release(std::int32_t actor, std::size_t objects, std::size_t keptCalls,
                   std::size_t bytes) {
    auto it = usage_.find(actor);
    if (it == usage_.end()) return;
    MemberUsage& u = it->second;
    // Each subtraction stops at zero instead of wrapping the unsigned figures. The entry goes with
    // its last object and kept call, which ends references that UsageOf gave out.
    u.Objects -= std::min(u.Objects, objects);
    u.KeptCalls -= std::min(u.KeptCalls, keptCalls);
    u.Bytes -= std::min(u.Bytes, bytes);
    if (u.Objects == 0 && u.KeptCalls == 0) usage_.erase(it);
}

void Room::RemoveObject(std::int32_t viewId) {
    auto it = byViewId_.find(viewId);
    if (it == byViewId_.end()) return;
    NetObject& object = it->second->second;
    Release(object.Created.Owner, 1, 0, object.Encoded.size());
    objectBytes_ -= object.Encoded.size();
    // Each kept call is paid back to its own sender, who need not be the object's owner. The maps
    // are changed last, as the object is read until then.
    for (const KeptCall& call : object.Kept) {
        Release(call.Sender, 0, 1, call.Encoded.size());
        objectBytes_ -= call.Encoded.size();
    }
    KeptCount -= object.Kept.size();
    objects_.erase(it->second);
    byViewId_.erase(it);
}

void Room::AddKeptCall(NetObject& object, KeptCall call) {
    MemberUsage& sender = usage_[call.Sender];
    ++sender.KeptCalls;
    sender.Bytes += call.Encoded.size();
    objectBytes_ += call.Encoded.size();
    ++KeptCount;
    object.Kept.push_back(std::move(call));
}

// Walks every object, since an actor's calls may sit on objects of other members.
void Room::RemoveKeptCallsOf(std::int32_t actor) {
    std::size_t calls = 0, bytes = 0;
    for (auto& [seq, object] : objects_) {
        KeptCount -= std::erase_if(object.Kept, [&](const KeptCall& c) {
            if (c.Sender != actor) return false;
            ++calls;
            bytes += c.Encoded.size();
            return true;
        });
    }
    objectBytes_ -= bytes;
    Release(actor, 0, calls, bytes);
}

// Its kept calls stay with the objects and count as its own until they go.
void Room::Disown(std::int32_t actor) {
    for (auto& [seq, object] : objects_) {
        if (object.Created.Owner != actor) continue;
        Release(actor, 1, 0, object.Encoded.size());
        objectBytes_ -= object.Encoded.size();
        object.Created.Owner = 0;
        // The encoding contains the owner, so it is made again with owner 0, and the byte totals
        // follow from the old size to the new one.
        object.Encoded.clear();
        Encode(object.Encoded, object.Created);
        objectBytes_ += object.Encoded.size();
        MemberUsage& room = usage_[0];
        ++room.Objects;
        room.Bytes += object.Encoded.size();
    }
}

std::int32_t Room::TakeActorNumber() {
    if (NextActor <= kMaxActorNumber) return NextActor++;
    // Every number was handed out once: take the lowest nobody holds any more.
    std::vector<bool> used(kMaxActorNumber + 1, false);
    for (const Peer* p : Members) used[p->Actor] = true;
    for (const auto& [actor, p] : Inactive) used[actor] = true;
    for (const auto& [actor, u] : usage_)
        if (actor > 0 && actor <= kMaxActorNumber) used[actor] = true;
    // A disowned object keeps its view id, so the id block it came from still counts as used. A
    // new holder of that number would otherwise find some of its ids taken.
    for (const auto& [seq, object] : objects_) {
        const std::int32_t block = object.Created.ViewId / kViewIdsPerActor;
        if (block > 0 && block <= kMaxActorNumber) used[block] = true;
        for (const KeptCall& call : object.Kept)
            if (call.Sender > 0 && call.Sender <= kMaxActorNumber) used[call.Sender] = true;
    }
    for (std::int32_t a = 1; a <= kMaxActorNumber; ++a)
        if (!used[a]) return a;
    return 0;
}

std::int32_t Room::PickMaster() const {
    std::int32_t best = 0;
    for (const Peer* p : Members)
        if (best == 0 || p->Actor < best) best = p->Actor;
    return best;
}

const MemberUsage& Room::UsageOf(std::int32_t actor) const {
    static const MemberUsage kNone;
    auto it = usage_.find(actor);
    return it == usage_.end() ? kNone : it->second;
}

RoomInfo Room::Info(bool removed) const {
    RoomInfo info;
    info.Name = Name;
    info.PlayerCount = removed ? 0 : static_cast<std::int32_t>(PlayerCount());
    info.MaxPlayers = Options.MaxPlayers;
    info.IsOpen = Options.IsOpen;
    info.IsVisible = Options.IsVisible;
    info.RemovedFromList = removed;
    for (const auto& key : Options.CustomRoomPropertiesForLobby) {
        auto it = Options.CustomRoomProperties.find(key);
        if (it != Options.CustomRoomProperties.end()) info.CustomProperties[key] = it->second;
    }
    return info;
}

std::vector<PlayerInfo> Room::Players() const {
    std::vector<PlayerInfo> players;
    players.reserve(PlayerCount());
    // A returning player sits at the end of Members and inactive ones are in a separate map, so
    // the sort below is what gives one order by actor number.
    for (const Peer* p : Members) players.push_back({p->Actor, p->NickName});
    for (const auto& [actor, p] : Inactive) players.push_back({actor, p.NickName});
    // Actor numbers are handed out in joining order and never reused.
    std::sort(players.begin(), players.end(), [](const PlayerInfo& a, const PlayerInfo& b) {
        return a.ActorNumber < b.ActorNumber;
    });
    return players;
}

}  // namespace net
