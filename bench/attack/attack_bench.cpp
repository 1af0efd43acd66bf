// Attackers repeat every attack shape the server's limits answer while 100 honest players play
// (5 rooms of 20, each player sending 10 calls a second to its room). Reports the honest relay
// latency (p50, p99), honest players dropped, what the attackers were answered, and the server's
// peak memory against its budget. The server runs in a child process so its memory is its own.
// Honest players send as the game's clients do, on their room's send ticks (docs/protocol.md);
// with --spread each sends on its own phase instead, the server's worst case. --fixed-hold keeps
// the server's hold on clients' messages from growing with its load.
// Usage: net_attack_bench [--seconds S] [--only N|none] [--server-cpu C] [--spread]
// [--fixed-hold] (N: the N-th shape alone; C: the server alone on core C, players and attackers
// on the rest of the cores this process may use, e.g. under taskset; other arguments, such as
// Google Benchmark's, are ignored).
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "net/client/client.h"
#include "net/client/ws_transport.h"
#include "net/protocol/codec.h"
#include "net/protocol/send_clock.h"
#include "net/server/server.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHonestPlayers = 100, kPlayersPerRoom = 20;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// On loopback every honest player and most attackers share 127.0.0.1, so the per-address limit
// sits above them; the connection flood comes from an address of its own.
bool g_fixedHold = false;  // --fixed-hold

net::ServerConfig BenchConfig() {
    net::ServerConfig c;
    c.MaxConnectionsPerAddress = 160;
    c.MaxOutgoingBytesTotal = 128 << 20;
    c.MaxOutgoingBytes = 8 << 20;
    c.MaxRooms = 2000;
    if (g_fixedHold) c.FlushMaxWindowMicros = 0;  // the hold stays at FlushIntervalMicros
    return c;
}

// The budget the server's memory must stay within: its output budget, every room full of
// properties, and a base for the process and its connections.
std::size_t MemoryBudget(const net::ServerConfig& c) {
    return c.MaxOutgoingBytesTotal + c.MaxRooms * (c.MaxRoomPropertiesBytes * 2) +
           64 * c.MaxRoomStateBytes + (64 << 20);
}

std::size_t StatusKiB(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoul(line.substr(std::string(key).size()));
    return 0;
}

// User + system CPU seconds of a process.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stod(f);
        if (i == 15) {
            stime = std::stod(f);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---- the server child

pid_t StartServer(std::uint16_t& port, int serverCpu) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (serverCpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(serverCpu, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        engine::Log::SetEcho(false);
        signal(SIGPIPE, SIG_IGN);
        net::Server server(BenchConfig());
        const std::uint16_t p = server.Start("127.0.0.1", 0);
        if (write(fds[1], &p, sizeof p) != sizeof p) _exit(1);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        int sig = 0;
        sigwait(&set, &sig);
        server.Stop();
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    close(fds[0]);
    return pid;
}

// ---- honest players

struct Honest : net::ClientListener {
    net::Client Net{this};
    bool Joined = false, Dropped = false;
    std::int32_t Object = 0;
    std::int64_t NextSend = 0;
    std::vector<double>* Latencies = nullptr;
    void OnJoinedRoom() override { Joined = true; }
    void OnDisconnected(net::DisconnectCause, const std::string&) override { Dropped = true; }
    void OnRpc(const net::RpcEventMsg& call) override {
        if (call.Name != "t" || call.Sender == Net.LocalActor() || call.Args.empty() ||
            !call.Args[0].IsInt())
            return;
        Latencies->push_back((NowNs() - call.Args[0].AsInt()) / 1e6);
    }
};

// ---- attackers

std::atomic<bool> g_stop{false};
std::mutex g_countsMutex;
std::map<std::string, std::uint64_t> g_answers;  // "shape: what came back" -> times

void Note(const std::string& shape, const std::string& what, std::uint64_t n = 1) {
    std::lock_guard<std::mutex> lock(g_countsMutex);
    g_answers[shape + ": " + what] += n;
}

// A shape over the room client's transport: reconnects whenever the server closes it.
void TransportAttacker(std::uint16_t port, const std::string& shape,
                       const std::function<void(net::WsTransport&, int)>& round) {
    while (!g_stop) {
        net::WsTransport ws;
        ws.Open("127.0.0.1", port);
        std::vector<net::TransportEvent> events;
        bool open = true;
        for (int i = 0; open && !g_stop; ++i) {
            round(ws, i);
            events.clear();
            ws.TakeEvents(events);
            for (auto& e : events) {
                if (e.EventKind == net::TransportEvent::Kind::Closed) {
                    open = false;
                    Note(shape, "closed: " + e.Data.substr(0, 40));
                    continue;
                }
                std::vector<net::ServerMessage> got;
                std::string error;
                if (!net::DecodeServerFrame(e.Data, got, error)) continue;
                for (auto& m : got) {
                    if (auto* err = std::get_if<net::ErrorMsg>(&m))
                        Note(shape, "Error " + std::to_string(err->Code));
                    if (auto* f = std::get_if<net::JoinRoomFailedMsg>(&m))
                        Note(shape, "JoinRoomFailed " + std::to_string(f->Code));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

std::string Msg(const net::ClientMessage& m) {
    return net::EncodeOne(m);
}

// The transport joins whatever is sent while a write is in flight into one frame: the join goes
// alone, before the attack's own frames.
void JoinFirst(net::WsTransport& ws, const std::string& bytes) {
    ws.Send(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A raw connection from another loopback address; only ever written to, or held.
std::unique_ptr<websocket::stream<tcp::socket>> RawConnect(asio::io_context& ioc, const char* from,
                                                           std::uint16_t port) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(ioc);
    auto& sock = ws->next_layer();
    sock.open(tcp::v4());
    sock.bind(tcp::endpoint(asio::ip::make_address(from), 0));
    sock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws->handshake("127.0.0.1", "/");
    ws->binary(true);
    return ws;
}

void RawAttacker(std::uint16_t port, const char* from, const std::string& shape,
                 const std::function<void(websocket::stream<tcp::socket>&, int)>& round) {
    asio::io_context ioc;
    while (!g_stop) {
        try {
            auto ws = RawConnect(ioc, from, port);
            for (int i = 0; !g_stop; ++i) round(*ws, i);
        } catch (const std::exception& e) {
            Note(shape, std::string("connection ended: ") + std::string(e.what()).substr(0, 40));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    std::string only;  // one attack shape alone, or "none" for the honest players' own figures
    int serverCpu = -1;
    bool spread = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--spread")
            spread = true;
        else if (std::string(argv[i]) == "--fixed-hold")
            g_fixedHold = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--only") only = argv[i + 1];
        if (std::string(argv[i]) == "--server-cpu") serverCpu = std::atoi(argv[i + 1]);
    }
    engine::Log::SetEcho(false);
    signal(SIGPIPE, SIG_IGN);
    if (serverCpu >= 0) {
        // The server's core is its own: the players and attackers keep to the others.
        cpu_set_t rest;
        sched_getaffinity(0, sizeof rest, &rest);
        CPU_CLR(serverCpu, &rest);
        if (CPU_COUNT(&rest) > 0) sched_setaffinity(0, sizeof rest, &rest);
    } else {
        // `make bench` pins to one core; on a machine shared with others a pinned server waits
        // for whatever else runs there, so the kernel places the server, players and attackers.
        cpu_set_t every;
        CPU_ZERO(&every);
        const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        for (long c = 0; c < cpus; ++c) CPU_SET(c, &every);
        sched_setaffinity(0, sizeof every, &every);
    }

    std::uint16_t port = 0;
    const pid_t server = StartServer(port, serverCpu);
    if (server <= 0 || port == 0) return std::printf("attack bench: the server did not start\n"), 1;

    // Honest players join first: 5 rooms of 20, each with its own object.
    std::vector<std::unique_ptr<Honest>> honest;
    std::vector<std::vector<double>> latencies(4);
    for (int i = 0; i < kHonestPlayers; ++i) {
        honest.push_back(std::make_unique<Honest>());
        Honest& h = *honest.back();
        h.Latencies = &latencies[i % 4];
        h.Net.SetSendTicks(0);
        h.Net.SetNickName("honest" + std::to_string(i));
        h.Net.Connect("127.0.0.1", port);
    }
    auto pollAll = [&](const std::function<bool()>& done, double limit) {
        const auto end = Clock::now() + std::chrono::duration<double>(limit);
        while (Clock::now() < end) {
            for (auto& h : honest) h->Net.Poll();
            if (done()) return true;
        }
        return false;
    };
    pollAll(
        [&] {
            return std::all_of(honest.begin(), honest.end(),
                               [](auto& h) { return h->Net.IsReady(); });
        },
        20);
    for (int i = 0; i < kHonestPlayers; ++i)
        honest[i]->Net.JoinOrCreateRoom("honest-" + std::to_string(i / kPlayersPerRoom), {});
    if (!pollAll(
            [&] {
                return std::all_of(honest.begin(), honest.end(), [](auto& h) { return h->Joined; });
            },
            20))
        return std::printf("attack bench: honest players did not all join\n"), 1;
    for (auto& h : honest) h->Object = h->Net.Instantiate("Sparkler", {}, {});

    // The honest players play, over four threads like separate machines; every tenth of a
    // second each sends one call to its room, and every 100 us each thread polls its players.
    // Returns the latencies, sorted.
    std::size_t peakKiB = 0;
    double serverCpuShare = 0;  // of one core, over the last play
    auto play = [&](double forSeconds) {
        for (auto& l : latencies) l.clear();
        const double cpu0 = CpuSeconds(server);
        const auto end = Clock::now() + std::chrono::duration<double>(forSeconds);
        // Sends go by the wall clock: on the room's ticks, or spread 1 ms apart.
        constexpr std::int64_t kTickNs = 100'000'000;
        for (int i = 0; i < kHonestPlayers; ++i)
            honest[i]->NextSend =
                spread ? net::WallClockNanos() + i * 1'000'000
                       : net::NextSendTickNanos(
                             net::WallClockNanos(), kTickNs,
                             net::TickPhaseNanos(honest[i]->Net.RoomTickPhase(), kTickNs));
        std::vector<std::thread> players;
        for (int t = 0; t < 4; ++t)
            players.emplace_back([&, t] {
                while (Clock::now() < end) {
                    const std::int64_t wall = net::WallClockNanos();
                    for (int i = t; i < kHonestPlayers; i += 4) {
                        Honest& h = *honest[i];
                        h.Net.Poll();
                        if (wall >= h.NextSend && h.Net.IsInRoom()) {
                            h.Net.SendRpc(h.Object, net::RpcMode::AllViaServer, "t", {NowNs()});
                            h.NextSend += kTickNs;
                        }
                    }
                    // A player thread that spun would take a load core from the transports'
                    // own threads and the attackers, and its latency would be the load
                    // generator's; a sweep every 100 us costs the figures at most that.
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
        while (Clock::now() < end) {
            peakKiB = std::max(peakKiB, StatusKiB(server, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto& t : players) t.join();
        serverCpuShare = (CpuSeconds(server) - cpu0) / forSeconds;
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        return all;
    };
    // The same play without attackers first: what this machine gives right now.
    const std::vector<double> alone = play(std::max(3.0, seconds / 4));
    const double aloneCpu = serverCpuShare;

    // The attackers, one thread per shape.
    std::vector<std::thread> attackers;
    net::RoomOptions lingering;
    lingering.EmptyRoomTtl = INT_MAX;
    lingering.CustomRoomProperties = {{"p", std::string(500, 'q')},
                                      {"hidden", std::string(15000, 'h')}};
    lingering.CustomRoomPropertiesForLobby = {"p"};
    int shape = 0;
    auto add = [&](auto f) {
        ++shape;
        if (only.empty() || only == std::to_string(shape)) attackers.emplace_back(f);
    };
    add([&] {  // empty rooms that linger, with big properties
        std::mt19937 rng(1);
        TransportAttacker(port, "room churn", [&](net::WsTransport& ws, int i) {
            net::RoomOptions o = lingering;
            if (i % 2) o.CustomRoomProperties = {{"p", std::string(30000, 'p')}};
            ws.Send(Msg(net::JoinOrCreateRoomMsg{"churn" + std::to_string(rng()), o, "", {}}) +
                    Msg(net::LeaveRoomMsg{}));
        });
    });
    add([&] {  // properties past what a joiner may be sent
        TransportAttacker(port, "room properties", [&](net::WsTransport& ws, int i) {
            if (i == 0) JoinFirst(ws, Msg(net::JoinOrCreateRoomMsg{"attackP", {}, "", {}}));
            ws.Send(Msg(net::SetRoomPropertiesMsg{
                {{"k" + std::to_string(i % 1000), std::string(i % 2 ? 30000 : 200, 'v')}}}));
        });
    });
    add([&] {  // kept calls and objects to fill a room
        TransportAttacker(port, "kept calls", [&](net::WsTransport& ws, int i) {
            if (i == 0)
                JoinFirst(ws, Msg(net::JoinOrCreateRoomMsg{"attackK", {}, "", {}}) +
                                  Msg(net::InstantiateMsg{100001, "Obj", {}, {}, 0, {}}));
            ws.Send(i % 3 ? Msg(net::RpcMsg{100001,
                                            net::RpcMode::AllBufferedViaServer,
                                            "k",
                                            {std::string(20000, 'k')}})
                          : Msg(net::InstantiateMsg{
                                100001 + i, "Obj", {}, {}, 0, {std::string(10000, 'o')}}));
        });
    });
    add([&] {  // a room's actor numbers used up by joining and leaving it; a keeper holds it open
        net::WsTransport keeper;
        keeper.Open("127.0.0.1", port);
        keeper.Send(Msg(net::JoinOrCreateRoomMsg{"POPULAR", {}, "", {}}));
        TransportAttacker(port, "actor churn", [&](net::WsTransport& ws, int) {
            ws.Send(Msg(net::JoinOrCreateRoomMsg{"POPULAR", {}, "", {}}) +
                    Msg(net::LeaveRoomMsg{}));
        });
    });
    add([&] {  // a member closing, hiding and shrinking an honest room
        TransportAttacker(port, "room state", [&](net::WsTransport& ws, int i) {
            if (i == 0) JoinFirst(ws, Msg(net::JoinOrCreateRoomMsg{"honest-0", {}, "", {}}));
            ws.Send(Msg(net::SetRoomStateMsg{net::Value(false), net::Value(false), net::Value(1)}));
        });
    });
    add([&] {  // the lobby joined and left in a loop
        TransportAttacker(port, "lobby loop", [&](net::WsTransport& ws, int) {
            ws.Send(Msg(net::JoinLobbyMsg{""}) + Msg(net::LeaveLobbyMsg{}));
        });
    });
    add([&] {  // strings that are not UTF-8, numbers that are not finite
        TransportAttacker(port, "bad values", [&](net::WsTransport& ws, int i) {
            if (i == 0)
                JoinFirst(ws, Msg(net::JoinOrCreateRoomMsg{"attackV", {}, "", {}}) +
                                  Msg(net::InstantiateMsg{100001, "Obj", {}, {}, 0, {}}));
            ws.Send(
                i % 2 ? Msg(net::SetNickNameMsg{std::string("\xC0\x80", 2)})
                      : Msg(net::RpcMsg{100001, net::RpcMode::AllViaServer, "n", {std::nan("")}}));
        });
    });
    add([&] {  // frames past the size limit
        TransportAttacker(port, "oversize frames", [&](net::WsTransport& ws, int) {
            ws.Send(Msg(net::SetNickNameMsg{std::string(200000, 'x')}));
        });
    });
    add([&] {  // lobby members that never read
        RawAttacker(port, "127.0.0.2", "never reads",
                    [&](websocket::stream<tcp::socket>& ws, int i) {
                        if (i == 0) ws.write(asio::buffer(Msg(net::JoinLobbyMsg{""})));
                        ws.write(asio::buffer(Msg(net::JoinLobbyMsg{""})));
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    });
    });
    add([&] {  // pings, as fast as they go
        RawAttacker(port, "127.0.0.2", "ping flood",
                    [&](websocket::stream<tcp::socket>& ws, int) { ws.ping({}); });
    });
    add([&] {  // many connections from one address
        asio::io_context ioc;
        std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> held;
        while (!g_stop) {
            try {
                auto ws = RawConnect(ioc, "127.0.0.3", port);
                beast::flat_buffer first;
                beast::error_code ec;
                ws->read(first, ec);  // a Welcome, or the close frame of the limit
                if (ec == websocket::error::closed) {
                    Note("connections", "closed " + std::to_string(ws->reason().code) + " " +
                                            std::string(ws->reason().reason.c_str()).substr(0, 30));
                } else {
                    Note("connections", "accepted, then held unread");
                    held.push_back(std::move(ws));
                }
            } catch (const std::exception&) {
                Note("connections", "failed");
            }
            if (held.size() >= 400) held.erase(held.begin(), held.begin() + 200);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const std::vector<double> all = play(seconds);
    g_stop = true;
    peakKiB = std::max(peakKiB, StatusKiB(server, "VmHWM:"));
    const int dropped = static_cast<int>(std::count_if(
        honest.begin(), honest.end(), [](auto& h) { return h->Dropped || !h->Net.IsInRoom(); }));
    for (auto& t : attackers) t.join();

    const auto quantile = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * (v.size() - 1))];
    };
    const auto at = [&](double q) { return quantile(all, q); };
    const auto config = BenchConfig();
    std::printf("== attack bench: %d honest players (%s) for %.0f s under %zu attack shapes\n",
                kHonestPlayers, spread ? "each on its own phase" : "on their rooms' send ticks",
                seconds, attackers.size());
    std::printf(
        "honest calls received: %zu; relay latency p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 "
        "<= 5 ms)\n",
        all.size(), at(0.5), at(0.99), all.empty() ? 0.0 : all.back());
    std::printf(
        "the same play without attackers just before: p50 %.2f ms, p99 %.2f ms (the shared "
        "machine's own figure)\n",
        quantile(alone, 0.5), quantile(alone, 0.99));
    std::printf("server CPU: %.0f %% of a core under attack, %.0f %% without\n",
                100 * serverCpuShare, 100 * aloneCpu);
    std::printf("honest players dropped or out of their room: %d (goal 0)\n", dropped);
    std::printf("server peak memory: %.1f MiB; budget %.1f MiB\n", peakKiB / 1024.0,
                MemoryBudget(config) / 1048576.0);
    std::printf("what the attackers were answered:\n");
    for (const auto& [what, n] : g_answers)
        std::printf("  %-60s %8llu\n", what.c_str(), static_cast<unsigned long long>(n));
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    const bool ok = dropped == 0 && at(0.99) <= 5.0 && peakKiB * 1024 <= MemoryBudget(config);
    std::printf("%s\n", ok ? "goals met" : "GOALS MISSED");
    return ok ? 0 : 1;
}
