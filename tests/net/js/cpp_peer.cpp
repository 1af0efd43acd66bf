// The C++ side of the JavaScript client test: joins room "JS", creates one object with a kept
// call, waits for the JavaScript client to enter, sends it numbered calls in two modes, and
// leaves when the JavaScript client answers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "net/client/client.h"

namespace {

// The flags only go from false to true, so each wait in main sees the first occurrence and can't
// miss an event that came early.
struct Listener : net::ClientListener {
    bool master = false, joined = false, entered = false, acked = false, keptBack = false;
    void OnConnectedToMaster() override { master = true; }
    void OnJoinedRoom() override { joined = true; }
    void OnPlayerEnteredRoom(const net::PlayerInfo& p) override {
        // The |= keeps the flag set when a player with another name enters later.
        entered |= p.NickName == "Js#Node/Client";
    }
    void OnRpc(const net::RpcEventMsg& call) override {
        if (call.Name == "RPC_SetMaterialColor") keptBack = true;
        if (call.Name == "RPC_Ack") acked = true;
    }
};

// Returns true as soon as done holds after a poll, or prints what was missing and returns false
// after 20 seconds. Each call gets its own 20 seconds.
bool WaitFor(net::Client& client, const std::function<bool()>& done, const char* what) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        client.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "cpp_peer: timed out waiting for %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The comma yields 2 after printing, so a usage mistake exits with 2 and a timeout with 1.
    if (argc < 2) return std::fprintf(stderr, "usage: net_js_peer PORT\n"), 2;
    engine::Log::SetEcho(false);
    Listener seen;
    net::Client client(&seen);
    client.SetNickName("Cpp#Peer/One");
    client.Connect("127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[1])));
    if (!WaitFor(
            client, [&] { return seen.master; }, "the welcome"))
        return 1;
    client.JoinOrCreateRoom("JS", {});
    if (!WaitFor(
            client, [&] { return seen.joined; }, "the room"))
        return 1;
    const auto id = client.Instantiate("Sparkler", {1, 2, 3}, {}, 0, {});
    client.SendRpc(id, net::RpcMode::AllBufferedViaServer, "RPC_SetMaterialColor", {2, 5437});
    if (!WaitFor(
            client, [&] { return seen.keptBack; }, "the kept call to come back"))
        return 1;
    std::printf("ready %d\n", id);
    // Stdout into a pipe is block-buffered, so without the flush the line could stay here while
    // this process waits.
    std::fflush(stdout);

    if (!WaitFor(
            client, [&] { return seen.entered; }, "the JavaScript client"))
        return 1;
    // Even i goes out as AllLocalFirst and odd i as AllViaServer, ten calls each, with i as the
    // first argument to show the order.
    for (int i = 0; i < 20; ++i)
        client.SendRpc(id, i % 2 ? net::RpcMode::AllViaServer : net::RpcMode::AllLocalFirst,
                       "RPC_SetSparklerInfo", {i, 0.25f, 1.5, 0, -1});
    // Sent after the twenty numbered calls, with a non-ASCII argument.
    client.SendRpc(id, net::RpcMode::AllViaServer, "RPC_Done", {"東京"});
    if (!WaitFor(
            client, [&] { return seen.acked; }, "the answer"))
        return 1;
    client.LeaveRoom();
    if (!WaitFor(
            client, [&] { return !client.IsInRoom(); }, "leaving"))
        return 1;
    client.Disconnect();
    client.Poll();
    return 0;
}
