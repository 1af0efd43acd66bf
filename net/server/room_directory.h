#pragma once
// Where the room service learns about rooms on other servers of a cluster. A server without
// one hosts every room itself, as a lone server does. All calls and answers run on the
// service's thread.

#include <functional>
#include <string>
#include <vector>

#include "net/protocol/messages.h"

namespace net {

class RoomDirectory {
public:
    struct Location {
        enum class Where { Here, Elsewhere, Unavailable } At = Where::Here;
        std::string Url;  // Elsewhere: the public address of the server hosting the room
    };
    virtual ~RoomDirectory() = default;

    // On the server's IO loop, once it runs; Stop before the loop ends.
    virtual void Start() {}
    virtual void Stop() {}

    // Which server hosts `room`. With `claim`, a name nobody hosts is claimed for this server
    // (atomically: of two servers asking at once, one gets Here and the other Elsewhere).
    // `done` may run at once or later.
    virtual void Locate(const std::string& room, bool claim,
                        std::function<void(Location)> done) = 0;
    // A room of this server changed in the lobby (RemovedFromList: it left the list).
    virtual void Publish(const std::string& lobby, const RoomInfo& info) = 0;
    // This server no longer hosts `room`: its name is free.
    virtual void Release(const std::string& room) = 0;
    // The listed rooms of the other servers in `lobby`, as last heard.
    virtual void ForEachRemote(const std::string& lobby,
                               const std::function<void(const RoomInfo&)>& f) const = 0;
    // The server is stopping: its listings and names go; `done` runs when they are gone (or
    // could not be removed).
    virtual void Withdraw(std::function<void()> done) = 0;
};

}  // namespace net
