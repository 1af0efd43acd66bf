/*
 * Runs a throwaway cluster for each test: real server processes are forked, and clients inside the
 * test process talk to them over loopback. SetUp starts Redis first because StartNode hands its
 * port to each node, and Connect, Join and Lobby then attach players by the index StartNode
 * returned. Clients are polled on the test's own thread by WaitFor, which polls all players, so
 * waiting for one also moves the others along.
 */
#include "tests/cluster/cluster_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <sstream>

namespace net::test {

std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // The number must be released here so that the server started next can bind it.
    close(fd);
    return ntohs(addr.sin_port);
}

bool WaitForListener(std::uint16_t port, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Each attempt takes a new socket, because POSIX leaves a socket's state unspecified after
        // a failed connect.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    pid_ = fork();
    // The parent leaves here with the child's pid. A failed fork leaves -1, which Kill and Signal
    // treat as no process.
    if (pid_ != 0) return;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp needs a null-terminated array. The pointers borrow from argv, which outlives the
    // call.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process; 127 is the shell's code for a command not found.
    _exit(127);
}

int Process::Kill(int signal) {
    // Besides making a second Kill harmless, this keeps 0 and -1 away from kill(), where they mean
    // a whole process group or every process it may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    // Blocks until the child ends, so the signal has to be one that ends it; SIGSTOP belongs in
    // Signal. A child that died from a signal yields -1 below, a clean exit its own code.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, RoomInfo> LobbyOf(const Recorder& seen) {
    std::map<std::string, RoomInfo> lobby;
    for (const auto& list : seen.RoomLists) {
        // A full page replaces everything known. Full {A, B} followed by a change {A removed, C}
        // leaves {B, C}.
        if (list.Full) lobby.clear();
        for (const auto& room : list.Rooms) {
            if (room.RemovedFromList)
                lobby.erase(room.Name);
            else
                lobby[room.Name] = room;
        }
    }
    return lobby;
}

void ClusterTest::SetUp() {
    engine::Log::SetEcho(false);
    // Skipping returns from SetUp, but TearDown still runs; redis_ then holds no process and its
    // Kill does nothing.
    if (system("command -v redis-server >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "redis-server is not installed";
    dir_ = std::filesystem::temp_directory_path() /
           ("yomibi-cluster-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    redisPort_ = FreePort();
    StartRedis();
}

void ClusterTest::TearDown() {
    // Clients go first, then nodes, then Redis. Destroying a Process kills and reaps it, so
    // nothing writes to the folder by the time it is removed.
    players_.clear();
    nodes_.clear();
    redis_.Kill(SIGKILL);
    if (!HasFailure() && !std::getenv("YOMIBI_KEEP_LOGS"))
        std::filesystem::remove_all(dir_);
    else
        std::cerr << "logs in " << dir_ << "\n";
}

void ClusterTest::StartRedis() {
    // The new process is forked before the assignment kills the old one, so a restart needs
    // StopRedis first or both would want the same port. Keeping redisPort_ leaves the nodes' URL
    // valid.
    redis_ = Process({"redis-server", "--port", std::to_string(redisPort_), "--bind", "127.0.0.1",
                      "--save", "", "--appendonly", "no"},
                     dir_ / "redis.log");
    ASSERT_TRUE(WaitForListener(redisPort_)) << "redis-server did not start";
}

std::size_t ClusterTest::StartNode(const std::string& publicUrl) {
    const std::uint16_t port = FreePort();
    const std::string url =
        publicUrl.empty() ? "ws://127.0.0.1:" + std::to_string(port) + "/" : publicUrl;
    // One data folder, a settings file each: the status pages tell the nodes apart by name.
    const std::string name = "node" + std::to_string(nodes_.size());
    const auto config = dir_ / (name + ".json");
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the node starts.
    std::ofstream(config) << "{\"cluster_ttl_ms\": " << kTtlMillis
                          << ", \"cluster_lobby_flush_ms\": 20, \"node_name\": \"" << name
                          << "\"}\n";
    nodes_.push_back(std::make_unique<Process>(
        std::vector<std::string>{YOMIBI_SERVER_BIN, "--port", std::to_string(port), "--data",
                                 dir_.string(), "--config", config.string(), "--redis",
                                 "redis://127.0.0.1:" + std::to_string(redisPort_), "--public-url",
                                 url},
        dir_ / (name + ".log")));
    // Kept in step with nodes_. KillNode erases neither entry, so later indexes stay valid.
    nodePorts_.push_back(port);
    EXPECT_TRUE(WaitForListener(port)) << "node on port " << port << " did not start";
    return nodes_.size() - 1;
}

Player& ClusterTest::Connect(std::size_t node, const std::string& nick) {
    // Held by pointer so that the returned reference survives growth of players_.
    players_.push_back(std::make_unique<Player>());
    Player& p = *players_.back();
    p.Net.SetNickName(nick);
    p.Net.Connect("127.0.0.1", nodePorts_.at(node));
    EXPECT_TRUE(WaitFor([&] { return p.Seen.Connected; })) << nick << ": no welcome";
    return p;
}

Player& ClusterTest::Join(std::size_t node, const std::string& room, const std::string& nick,
                          RoomOptions options) {
    Player& p = Connect(node, nick);
    p.Net.JoinOrCreateRoom(room, options);
    EXPECT_TRUE(WaitFor([&] { return p.Seen.Joined; })) << nick << ": not joined to " << room;
    return p;
}

Player& ClusterTest::Lobby(std::size_t node, const std::string& nick) {
    Player& p = Connect(node, nick);
    p.Net.JoinLobby();
    // Any first page ends this wait, whichever rooms it holds; tests wait for a particular room
    // with Listed.
    EXPECT_TRUE(WaitFor([&] { return !p.Seen.RoomLists.empty(); })) << nick << ": no lobby page";
    return p;
}

RoomOptions ClusterTest::ListedRoom(const std::string& city) {
    RoomOptions options;
    options.MaxPlayers = 20;
    options.CustomRoomProperties["CityName"] = city;
    options.CustomRoomPropertiesForLobby = {"CityName"};
    return options;
}

bool ClusterTest::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Polling comes before the check, so done() sees what has just arrived.
        for (auto& p : players_) p->Net.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace net::test
