/*
 * Runs a real server inside the test process on a free loopback port and drives its clients from
 * the test's own thread. StartServer has to come first; Connect and Join then add players, whose
 * clients report to a Recorder that the test reads. Clients move on only when polled, so waiting
 * goes through WaitFor, which polls the fixture's players between looks at the condition. Barrier
 * uses it to wait until a sender's earlier traffic has arrived.
 */
#pragma once
// A real server on loopback and clients that record what they receive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "net/client/client.h"
#include "net/server/server.h"

namespace net::test {

// Everything a client's listener was told, in order.
struct Recorder : ClientListener {
    // A short text for most callbacks, in one common order. Streams, pongs and server errors go
    // only to their own lists, so they do not disturb comparisons of Events.
    std::vector<std::string> Events;
    std::vector<RpcEventMsg> Calls;
    std::vector<StreamMsg> Streams;
    std::vector<ObjectCreatedMsg> Created;
    std::vector<std::int32_t> Destroyed;
    std::vector<RoomListMsg> RoomLists;
    std::vector<ErrorMsg> Errors;
    std::vector<std::int64_t> Pongs;
    std::vector<JoinRoomFailedMsg> JoinFailures;
    // Joined is cleared when the room is left, but not by a disconnect. The other two stay set
    // once they are true.
    bool Connected = false, Joined = false, Disconnected = false;

    void OnConnectedToMaster() override { Connected = true, Events.push_back("master"); }
    void OnJoinedLobby() override { Events.push_back("lobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms, bool full) override {
        RoomLists.push_back({full, rooms});
        Events.push_back("roomlist");
    }
    void OnJoinedRoom() override { Joined = true, Events.push_back("joined"); }
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override {
        JoinFailures.push_back({code, message});
        Events.push_back("joinfailed");
    }
    void OnLeftRoom() override { Joined = false, Events.push_back("left"); }
    void OnPlayerEnteredRoom(const PlayerInfo& p) override {
        Events.push_back("entered " + p.NickName);
    }
    void OnPlayerLeftRoom(const PlayerInfo& p) override {
        Events.push_back("playerleft " + std::to_string(p.ActorNumber));
    }
    void OnObjectCreated(const ObjectCreatedMsg& o) override {
        Created.push_back(o);
        Events.push_back("created " + std::to_string(o.ViewId));
    }
    void OnObjectDestroyed(std::int32_t id) override {
        Destroyed.push_back(id);
        Events.push_back("destroyed " + std::to_string(id));
    }
    void OnRpc(const RpcEventMsg& c) override {
        Calls.push_back(c);
        Events.push_back("call " + c.Name);
    }
    void OnStream(const StreamMsg& s) override { Streams.push_back(s); }
    void OnPong(std::int64_t token) override { Pongs.push_back(token); }
    void OnServerError(std::int16_t code, const std::string& message) override {
        Errors.push_back({code, message});
    }
    void OnDisconnected(DisconnectCause, const std::string&) override {
        Disconnected = true, Events.push_back("disconnected");
    }

    // Keeps order and repeats, so a test can count how often a call came.
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& c : Calls) names.push_back(c.Name);
        return names;
    }
};

struct Player {
    Recorder Seen;
    // Declared after Seen because it is given its address: the recorder is built first and
    // destroyed last.
    Client Net{&Seen};
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetEcho(false); }
    void TearDown() override {
        // The clients go first, while the server still runs. The server is null in a test that did
        // not start one.
        players_.clear();
        if (server_) server_->Stop();
    }

    void StartServer(ServerConfig config = {}) {
        server_ = std::make_unique<Server>(std::move(config));
        // Port 0 lets the system pick a free port, and Start returns the one it got. The ASSERT
        // below ends only this function, not the test.
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
    }

    // A connected player at the matchmaking stage.
    Player& Connect(const std::string& nick = "") {
        // On the heap, so the references handed out stay valid while the vector grows.
        players_.push_back(std::make_unique<Player>());
        Player& p = *players_.back();
        if (!nick.empty()) p.Net.SetNickName(nick);
        p.Net.Connect("127.0.0.1", port_);
        EXPECT_TRUE(WaitFor([&] { return p.Seen.Connected; })) << "no welcome";
        return p;
    }

    Player& Join(const std::string& room, const std::string& nick = "", RoomOptions options = {}) {
        Player& p = Connect(nick);
        p.Net.JoinOrCreateRoom(room, options);
        EXPECT_TRUE(WaitFor([&] { return p.Seen.Joined; })) << "not joined";
        return p;
    }

    // Polls every player until `done` holds (bounded).
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // A steady clock keeps the limit right when the system time is changed.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            // Everyone is polled, also players the condition does not mention, so their records
            // advance during the wait as well.
            for (auto& p : players_) p->Net.Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Waits until every player in `room` has seen a property change sent by `sender` after
    // everything it sent before: per-sender order makes that a barrier for its earlier traffic.
    void Barrier(Player& sender, const std::vector<Player*>& room) {
        // A fresh number per barrier, so the property left by an earlier one cannot satisfy this
        // wait.
        const std::int64_t token = ++barrier_;
        sender.Net.SetRoomProperties({{"barrier", token}});
        ASSERT_TRUE(WaitFor([&] {
            for (Player* p : room) {
                auto it = p->Net.RoomProperties().find("barrier");
                if (it == p->Net.RoomProperties().end() || it->second.AsInt() != token)
                    return false;
            }
            return true;
        })) << "barrier "
            << token << " not reached";
    }

    std::unique_ptr<Server> server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<Player>> players_;
    std::int64_t barrier_ = 0;
};

}  // namespace net::test
