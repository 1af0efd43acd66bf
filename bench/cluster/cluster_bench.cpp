// What a cluster of three nodes on one Redis adds, measured on loopback:
//  - the redirect: connect-and-join time of the game's room client for a room on node 1,
//    reached directly and through node 2 (p50/p99, and what the redirect adds);
//  - the lobby with 10,000 rooms spread over the nodes: the full page a new lobby client gets,
//    how long the last of them takes to show on another node, and the delay of one change
//    (a new room on node 1 seen by a lobby client on node 3), p50/p99.
// Usage: cluster_bench [--quick] (Google Benchmark's arguments are ignored). Needs redis-server.
// Each node runs in a child process (this program with --node), so the 10,000 connections of
// the load and the nodes' own stay within one process's open-file limit each.
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "net/client/client.h"
#include "net/cluster/cluster_node.h"
#include "net/protocol/codec.h"
#include "net/server/server.h"

namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Binding to port 0 makes the kernel choose an unused port, and getsockname reads back which one.
// The socket is closed before returning, so the caller gets a number to pass on to a child
// process, not an open socket.
std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Nearest-rank percentile; the vector is taken by value so that sorting leaves the caller's order
// alone. Adding 0.5 before truncating rounds the index: 100 samples at p = 0.99 give 98.51, index
// 98, the second largest, while 20 samples give 19.31, index 19, the largest. No samples give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// Turns the client's callbacks into flags that Spin's conditions can read. The flags latch:
// nothing here sets them back, so a caller that waits for the same event twice must clear the flag
// itself. Names from full pages and from later changes all go into one list, in order of arrival.
struct Recorder : net::ClientListener {
    bool connected = false, joined = false;
    std::size_t listed = 0;  // rooms in the lobby as applied
    std::vector<std::string> seen;
    bool full = false;
    std::size_t fullSize = 0;
    void OnConnectedToMaster() override { connected = true; }
    void OnJoinedRoom() override { joined = true; }
    void OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms, bool isFull) override {
        if (isFull) full = true, fullSize = rooms.size();
        for (const auto& r : rooms) seen.push_back(r.Name);
    }
};

// Drives one client from the calling thread until the condition holds or the time is up, testing
// the condition after each Poll. Other clients are not polled meanwhile. The 20 us sleep keeps the
// loop from spinning flat out and is small beside the times measured. False means the time ran
// out.
template <class F>
bool Spin(net::Client& c, F done, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        c.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return false;
}

// The same options serve every room of the bench, so the rooms carry the same data in the lobby.
// CityName has to be named for the lobby as well as set on the room. Twenty places leave room for
// the host of the target room and a joiner.
net::RoomOptions Listed() {
    net::RoomOptions o;
    o.MaxPlayers = 20;
    o.CustomRoomProperties["CityName"] = std::string("東京");
    o.CustomRoomPropertiesForLobby = {"CityName"};
    return o;
}

// Connect-and-join through `port` for `room`, in ms; -1 on failure.
double TimedJoin(std::uint16_t port, const std::string& room) {
    // The recorder is declared before the client that holds a pointer to it, so it is destroyed
    // after the client.
    Recorder seen;
    net::Client client(&seen);
    const auto t0 = Clock::now();
    client.Connect("127.0.0.1", port);
    if (!Spin(client, [&] { return seen.connected; })) return -1;
    client.JoinOrCreateRoom(room, Listed());
    if (!Spin(client, [&] { return seen.joined; })) return -1;
    // The time is taken before leaving and disconnecting, so the clean-up is not part of the
    // figure. Waiting to be out of the room keeps one run's player from still being there when the
    // next one joins.
    const double ms = Ms(Clock::now() - t0);
    client.LeaveRoom();
    Spin(
        client, [&] { return !client.IsInRoom(); }, 2);
    client.Disconnect();
    return ms;
}

// Room holders: one blocking WebSocket each, in one room of its own.
struct Holder {
    // Declared before the sockets so that it is destroyed after them; they are built on it. The
    // calls are blocking, so the context is never run, and each Holder is used by one thread
    // during the load.
    asio::io_context ioc;
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> sockets;
    bool Hold(std::uint16_t port, const std::string& room) {
        try {
            auto ws = std::make_unique<websocket::stream<tcp::socket>>(ioc);
            ws->next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            ws->handshake("127.0.0.1", "/");
            ws->binary(true);
            beast::flat_buffer buf;
            ws->read(buf);  // Welcome
            std::string frame;
            net::Encode(frame,
                        net::ClientMessage{net::JoinOrCreateRoomMsg{room, Listed(), "", {}}});
            ws->write(asio::buffer(frame));
            buf.clear();
            ws->read(buf);  // JoinedRoom
            // Keeping the stream keeps the connection, and with it the room, until the Holder is
            // destroyed. On an exception the local stream is destroyed instead and the room is not
            // held.
            sockets.push_back(std::move(ws));
            return true;
        } catch (const std::exception& e) {
            std::printf("holder for %s: %s\n", room.c_str(), e.what());
            return false;
        }
    }
};

// The nodes share one Redis and differ in their port and public URL, which have to name the same
// port for a client sent to that URL to reach the node.
net::ServerConfig NodeConfig(std::uint16_t port, std::uint16_t redisPort) {
    net::ServerConfig config;
    config.RedisUrl = "redis://127.0.0.1:" + std::to_string(redisPort);
    config.PublicUrl = "ws://127.0.0.1:" + std::to_string(port) + "/";
    return config;
}

// A node until stdin closes.
int Node(std::uint16_t port, std::uint16_t redisPort) {
    engine::Log::SetEcho(false);
    signal(SIGPIPE, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    const net::ServerConfig config = NodeConfig(port, redisPort);
    net::Server server(config);
    net::cluster::JoinCluster(server, config);
    if (server.Start("127.0.0.1", port) == 0) return 1;
    char c;
    // Blocks until the parent closes its end of the pipe, when read returns 0. The kernel closes
    // that end too if the parent dies, so a node does not outlive the bench. Bytes that do arrive
    // are ignored.
    while (read(0, &c, 1) > 0) {
    }
    server.Stop();
    return 0;
}

// Owns one node child and the write end of the pipe that is its stdin. Nothing is written to it:
// closing it is the signal to stop. If the pipe cannot be made, pid stays -1 and the destructor
// does nothing.
struct NodeProcess {
    pid_t pid = -1;
    int toChild = -1;
    NodeProcess(std::uint16_t port, std::uint16_t redisPort) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;  // later children must not hold this one open
        pid = fork();
        if (pid == 0) {
            // The copy made by dup2 does not inherit close-on-exec, so stdin survives execl while
            // both original pipe ends are closed by it.
            dup2(in[0], 0);
            close(in[1]);
            const std::string p = std::to_string(port), r = std::to_string(redisPort);
            execl("/proc/self/exe", "cluster_bench", "--node", p.c_str(), r.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        toChild = in[1];
    }
    ~NodeProcess() {
        if (pid <= 0) return;
        // The close must come before waitpid: the child leaves its read loop at end of file, and
        // waiting first would block for ever.
        close(toChild);
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Checked before anything else, since the node children run this same program and must not
    // start a Redis or nodes of their own.
    if (argc == 4 && std::strcmp(argv[1], "--node") == 0)
        return Node(static_cast<std::uint16_t>(std::atoi(argv[2])),
                    static_cast<std::uint16_t>(std::atoi(argv[3])));
    bool quick = false;
    // Line buffering shows each result as it is printed, even when the output goes to a file or a
    // pipe. It has to be set before the first output.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    engine::Log::SetEcho(false);
    signal(SIGPIPE, SIG_IGN);
    rlimit lim{};
    // Raises the soft limit to the hard one, which needs no privileges. The full run holds 10,000
    // sockets in this process, one per room.
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    if (system("command -v redis-server >/dev/null 2>&1") != 0)
        return std::printf("cluster_bench: no redis-server; skipped\n"), 0;

    const std::uint16_t redisPort = FreePort();
    const pid_t redis = fork();
    if (redis == 0) {
        const std::string port = std::to_string(redisPort);
        // Sends the Redis log to /dev/null so that it does not mix with the figures. With
        // snapshots and the append-only file both off, Redis keeps its data in memory and leaves
        // nothing behind.
        freopen("/dev/null", "w", stdout);
        execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1",
               "--save", "", "--appendonly", "no", nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<std::unique_ptr<NodeProcess>> nodes;
    std::vector<std::uint16_t> ports;
    for (int n = 0; n < 3; ++n) {
        ports.push_back(FreePort());
        nodes.push_back(std::make_unique<NodeProcess>(ports.back(), redisPort));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf(
        "== cluster of 3 nodes on one Redis (lobby changes gathered 50 ms, node expiry 3000 ms)\n");

    // The redirect.
    {
        // The host stays in the room for all the runs, so each timed join enters an existing room
        // on node 1 instead of creating one.
        Recorder hostSeen;
        net::Client host(&hostSeen);
        host.Connect("127.0.0.1", ports[0]);
        Spin(host, [&] { return hostSeen.connected; });
        host.JoinOrCreateRoom("Target", Listed());
        Spin(host, [&] { return hostSeen.joined; });
        const int runs = quick ? 50 : 300;
        std::vector<double> direct, redirected;
        for (int i = 0; i < runs; ++i) {
            // Direct and redirected joins alternate, so a slow spell of the machine falls on both
            // series alike. A failed join returns -1 and is left out of its series.
            if (double ms = TimedJoin(ports[0], "Target"); ms >= 0) direct.push_back(ms);
            if (double ms = TimedJoin(ports[1], "Target"); ms >= 0) redirected.push_back(ms);
            host.Poll();
        }
        std::printf(
            "join of a room on node 1 (connect to joined, the game's client, %d runs each):\n",
            runs);
        std::printf("   direct on node 1:        p50 %6.2f ms  p99 %6.2f ms\n",
                    Percentile(direct, 0.5), Percentile(direct, 0.99));
        std::printf("   through node 2:          p50 %6.2f ms  p99 %6.2f ms\n",
                    Percentile(redirected, 0.5), Percentile(redirected, 0.99));
        std::printf("   the redirect adds:       p50 %6.2f ms  p99 %6.2f ms (goal p99 <= 20 ms)\n",
                    Percentile(redirected, 0.5) - Percentile(direct, 0.5),
                    Percentile(redirected, 0.99) - Percentile(direct, 0.99));
    }

    // The lobby with 10,000 rooms.
    const int rooms = quick ? 2000 : 10000;
    // This lobby client on node 3 is used to the end of main: first to see the load's rooms
    // arrive, then the single changes.
    Recorder early;
    net::Client watcher(&early);
    watcher.Connect("127.0.0.1", ports[2]);
    Spin(watcher, [&] { return early.connected; });
    watcher.JoinLobby();
    Spin(watcher, [&] { return early.full; });
    // The names from the first page are dropped, so that the count below starts at zero.
    early.seen.clear();
    {
        constexpr int kThreads = 6;
        std::vector<std::unique_ptr<Holder>> holders;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) holders.push_back(std::make_unique<Holder>());
        const auto t0 = Clock::now();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Thread t takes rooms t, t + 6, t + 12 and so on. As 6 is a multiple of 3, a
                // thread stays on one node: thread 4 makes rooms 4, 10, 16, all on node 2. Two
                // threads thus load each node, and 10,000 rooms split into 3334, 3333 and 3333.
                for (int i = t; i < rooms; i += kThreads)
                    holders[t]->Hold(ports[i % 3], "room " + std::to_string(i));
            });
        for (auto& th : threads) th.join();
        // Taken once all the threads are done. The watcher has not been polled since the load
        // began, so the wait that follows also works through the updates that have piled up for
        // it.
        const auto created = Clock::now();
        // Node 3's own rooms reach its lobby at once; the two others' through Redis.
        Spin(
            watcher, [&] { return early.seen.size() >= static_cast<std::size_t>(rooms); }, 30);
        std::printf("lobby with %d rooms over 3 nodes (%d listed rooms held by %d connections):\n",
                    rooms, rooms, rooms);
        std::printf(
            "   created in %.0f ms; the last shown to a lobby client on node 3 %.1f ms after the "
            "last was created\n",
            Ms(created - t0), Ms(Clock::now() - created));

        // A new lobby client's full page.
        std::vector<double> pages;
        std::size_t pageSize = 0;
        for (int i = 0; i < (quick ? 5 : 20); ++i) {
            Recorder seen;
            net::Client fresh(&seen);
            fresh.Connect("127.0.0.1", ports[i % 3]);
            Spin(fresh, [&] { return seen.connected; });
            // Starts after the connection is up, so the figure covers the lobby join and its page
            // alone. Successive clients go to nodes 1, 2 and 3 in turn.
            const auto p0 = Clock::now();
            fresh.JoinLobby();
            Spin(fresh, [&] { return seen.full; });
            pages.push_back(Ms(Clock::now() - p0));
            pageSize = seen.fullSize;
            fresh.Disconnect();
        }
        std::printf("   full page: %zu rooms, join-lobby to page p50 %.2f ms  p99 %.2f ms\n",
                    pageSize, Percentile(pages, 0.5), Percentile(pages, 0.99));

        // One change at a time: a room created on node 1, seen on node 3.
        Recorder creatorSeen;
        net::Client creator(&creatorSeen);
        creator.Connect("127.0.0.1", ports[0]);
        Spin(creator, [&] { return creatorSeen.connected; });
        std::vector<double> delays;
        for (int i = 0; i < (quick ? 20 : 100); ++i) {
            const std::string name = "change " + std::to_string(i);
            // Still true from the round before; without the reset the wait for the join would end
            // at once.
            creatorSeen.joined = false;
            const auto c0 = Clock::now();
            creator.JoinOrCreateRoom(name, Listed());
            Spin(creator, [&] { return creatorSeen.joined; });
            Spin(watcher, [&] {
                // Searched from the back, because the new name is among the latest and thousands
                // of older ones lie before it. Each round has its own name, so an earlier round
                // cannot match.
                return std::find(early.seen.rbegin(), early.seen.rend(), name) != early.seen.rend();
            });
            // Counted from the create request on node 1, so the delay includes making the room as
            // well as the way to node 3.
            delays.push_back(Ms(Clock::now() - c0));
            creator.LeaveRoom();
            // Both conditions are needed: the creator has to be out of the old room and ready for
            // requests before the next round asks for a new one.
            Spin(creator, [&] { return !creator.IsInRoom() && creator.IsReady(); });
        }
        std::printf(
            "   a change on node 1 seen on node 3: p50 %.1f ms  p99 %.1f ms (goal <= 1000 ms; 50 "
            "ms of it is the gathering)\n",
            Percentile(delays, 0.5), Percentile(delays, 0.99));
        watcher.Disconnect();
        creator.Disconnect();
        holders.clear();
    }
    // The nodes stop before Redis does, so they shut down with it still running. Redis has nothing
    // to save, so SIGKILL is enough, and waitpid then reaps it.
    nodes.clear();
    kill(redis, SIGKILL);
    waitpid(redis, nullptr, 0);
    return 0;
}
