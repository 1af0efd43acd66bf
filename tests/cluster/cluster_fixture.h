#pragma once
// A cluster on loopback made of real processes: redis-server on a free port and yomibi-server
// nodes pointed at it, with clients that record what they receive.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/net/net_test_util.h"

namespace net::test {

// A port nobody listens on right now.
std::uint16_t FreePort();
// True once something accepts TCP connections on the port (bounded wait).
bool WaitForListener(std::uint16_t port,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~Process() { Kill(SIGKILL); }
    Process(Process&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Process& operator=(Process&& other) noexcept {
        Kill(SIGKILL);
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    // Sends the signal and waits for the end; returns the exit status (or -1).
    int Kill(int signal);
    bool Running() const { return pid_ > 0; }
    // Sends the signal and returns at once (SIGSTOP, SIGCONT).
    void Signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }

private:
    pid_t pid_ = -1;
};

// The lobby as a client sees it: the full page, then the changes applied in order.
std::map<std::string, RoomInfo> LobbyOf(const Recorder& seen);

class ClusterTest : public ::testing::Test {
protected:
    static constexpr int kTtlMillis = 600;

    void SetUp() override;
    void TearDown() override;

    void StartRedis();
    void StopRedis(int signal = SIGKILL) { redis_.Kill(signal); }
    // A node; its index in nodePorts_ is returned.
    // `publicUrl` overrides the node's own address (to send clients somewhere unreachable).
    std::size_t StartNode(const std::string& publicUrl = "");
    int KillNode(std::size_t node, int signal = SIGKILL) { return nodes_[node]->Kill(signal); }

    Player& Connect(std::size_t node, const std::string& nick);
    Player& Join(std::size_t node, const std::string& room, const std::string& nick,
                 RoomOptions options = ListedRoom("東京"));
    Player& Lobby(std::size_t node, const std::string& nick = "watcher");
    static RoomOptions ListedRoom(const std::string& city);

    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool Listed(const Player& p, const std::string& room) {
        return LobbyOf(p.Seen).count(room) != 0;
    }

    std::filesystem::path dir_;
    std::uint16_t redisPort_ = 0;
    Process redis_;
    std::vector<std::unique_ptr<Process>> nodes_;
    std::vector<std::uint16_t> nodePorts_;
    std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace net::test
