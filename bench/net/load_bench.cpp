// Load generator for yomibi-server. The server runs in a child process (this program with
// --serve) so its CPU time and memory are its own. Reports:
//  - rooms of 20 players, each player sending 2 calls/s (via the server, to all 20) and a 10 Hz
//    stream (to the 19 others): the highest load the server sustains, delivered messages per
//    server CPU-second (user + system), and p50/p99 relay latency at 50 % and 90 % of that load;
//  - a late joiner receiving 1,000 kept calls and 200 objects;
//  - the server's memory per idle connection with 20,000 connections.
// Usage: net_load_bench [--quick] [--only load|late|idle|floor] [--flush-us N] [--quiet-us N]
// [--window-us N] [--spin]
//        [--spread] [--jitter MS] [--room-per-thread|--players-apart] [--threads N] [--server-cpu
//        N] (other arguments, such as Google Benchmark's, are ignored).
// --spread sends each player on its own phase instead of on the shared wall-clock ticks;
// --jitter MS moves each tick's send of each player later by a random amount of 0 to MS ms, as
// clocks that differ and a network's arrival would;
// --server-cpu N runs the server child on core N (default the last core), the load on the others;
// --window-us overrides the server's FlushMaxWindowMicros (0: no adaptive window);
// --room-per-thread / --players-apart run one layout of the load instead of both: each room's
// players on one load thread, or dealt over the threads like separate machines (RoomLoadBothWays);
// --rooms N measures that load alone (for --seconds S) instead of the ramp;
// --flush-us and --quiet-us override the server's FlushIntervalMicros and FlushQuietMicros;
// --redis redis://H:P makes the server child a cluster node on that Redis, --server-cpu N puts
// it on core N (bench/cluster/node-throughput.sh runs several side by side);
// --latency-out FILE writes the last measurement's latencies, "<µs> <count>" a line.
#include <tuple>
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include <sched.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include "engine/core/log.h"
#include "net/client/client.h"
#include "net/cluster/cluster_node.h"
#include "net/protocol/codec.h"
#include "net/protocol/send_clock.h"
#include "net/server/server.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// Each load thread has its own io_context: its executor type is cheaper than the type-erased one.
using Executor = asio::io_context::executor_type;

namespace {

bool g_spin = false;
bool g_aligned = true;
bool g_playersApart = true;
int g_serverCpu = -1;
std::int64_t g_jitterNs = 0;
constexpr std::uint32_t kDefaultFlush = 0xFFFFFFFF;  // the server's own setting
std::uint32_t g_quietMicros = kDefaultFlush;
std::uint32_t g_windowMicros = kDefaultFlush;
std::string g_redis;       // the server child joins this cluster
std::string g_latencyOut;  // the last measurement's latency histogram goes here
// Side by side on one cluster, each run's rooms need names of their own.
std::string g_roomTag = "-" + std::to_string(getpid());  // after the number, which slot() reads
constexpr int kPlayersPerRoom = 20;
constexpr double kCallsPerSecond = 2;
constexpr double kStreamsPerSecond = 10;
// Deliveries each player causes per second: calls reach all 20, stream ticks the 19 others.
constexpr double kDeliveriesPerPlayer =
    kCallsPerSecond * kPlayersPerRoom + kStreamsPerSecond * (kPlayersPerRoom - 1);

const std::int64_t kTickNs = net::SendTickPeriodNanos(kStreamsPerSecond);

// How much later than its tick a send goes out.
template <class Rng>
std::int64_t Jitter(Rng& rng) {
    return g_jitterNs > 0 ? std::uniform_int_distribution<std::int64_t>(0, g_jitterNs)(rng) : 0;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

bool RaiseFileLimit(rlim_t want) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur >= want) return true;
    rlimit raised{want, std::max(want, lim.rlim_max)};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return true;
    raised = {std::min(want, lim.rlim_max), lim.rlim_max};
    setrlimit(RLIMIT_NOFILE, &raised);
    return raised.rlim_cur >= want;
}

// ---- the server child

int Serve(std::uint32_t flushMicros, std::uint32_t quietMicros, std::uint32_t windowMicros) {
    engine::Log::SetEcho(false);
    RaiseFileLimit(60000);
    signal(SIGPIPE, SIG_IGN);
    net::ServerConfig config;
    config.MaxKeptCallsPerRoom = 5000;
    // Every load client comes from 127.0.0.1: the per-address limit would refuse all but a few.
    config.MaxConnectionsPerAddress = 0;
    if (flushMicros != kDefaultFlush) config.FlushIntervalMicros = flushMicros;
    if (quietMicros != kDefaultFlush) config.FlushQuietMicros = quietMicros;
    if (windowMicros != kDefaultFlush) config.FlushMaxWindowMicros = windowMicros;
    std::printf("flush %u %u %u\n", config.FlushQuietMicros, config.FlushIntervalMicros,
                config.FlushMaxWindowMicros);
    std::uint16_t want = 0;
    if (!g_redis.empty()) {
        // A node's public address is known before it starts: take a free port.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        want = ntohs(addr.sin_port);
        config.RedisUrl = g_redis;
        config.PublicUrl = "ws://127.0.0.1:" + std::to_string(want) + "/";
    }
    net::Server server(config);
    if (!net::cluster::JoinCluster(server, config)) return 1;
    const auto port = server.Start("127.0.0.1", want);
    if (port == 0) return 1;
    std::printf("port %u\n", port);
    std::fflush(stdout);
    // Runs until the parent closes our stdin; each byte asks for the delivery counters.
    char c;
    while (read(0, &c, 1) > 0) {
        std::printf("stats %llu %llu %llu %u\n",
                    static_cast<unsigned long long>(server.Stats().DeliveredMessages),
                    static_cast<unsigned long long>(server.WrittenFrames()),
                    static_cast<unsigned long long>(server.Stats().ReceivedFrames),
                    server.FlushHoldMicros());
        std::fflush(stdout);
    }
    server.Stop();
    return 0;
}

struct ServerProcess {
    pid_t pid = 0;
    int toChild = -1;
    FILE* fromChild = nullptr;
    // Messages delivered, frames written and frames received by the server so far, and its hold
    // now.
    struct Counters {
        double delivered = 0, written = 0, received = 0, holdMs = 0;
    };
    Counters Stats() const {
        Counters c;
        unsigned long long d = 0, w = 0, r = 0;
        unsigned hold = 0;
        if (write(toChild, "s", 1) == 1 &&
            std::fscanf(fromChild, " stats %llu %llu %llu %u", &d, &w, &r, &hold) == 4)
            c = {static_cast<double>(d), static_cast<double>(w), static_cast<double>(r),
                 hold / 1000.0};
        return c;
    }
    std::uint16_t port = 0;

    std::uint32_t quietMicros = 0, flushMicros = 0, windowMicros = 0;  // as the server runs
    bool Start(std::uint32_t flush = kDefaultFlush) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            if (g_serverCpu >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(g_serverCpu, &one);
                sched_setaffinity(0, sizeof(one), &one);
            }
            dup2(in[0], 0), dup2(out[1], 1);
            close(in[1]), close(out[0]);
            const std::string interval = std::to_string(flush),
                              quiet = std::to_string(g_quietMicros),
                              window = std::to_string(g_windowMicros);
            execl("/proc/self/exe", "net_load_bench", "--serve", interval.c_str(), quiet.c_str(),
                  window.c_str(), g_redis.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]), close(out[1]);
        toChild = in[1];
        fromChild = fdopen(out[0], "r");
        unsigned p = 0;
        if (std::fscanf(fromChild, "flush %u %u %u port %u", &quietMicros, &flushMicros,
                        &windowMicros, &p) != 4)
            return false;
        port = static_cast<std::uint16_t>(p);
        return true;
    }
    // User + system seconds of the whole server process.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(s.substr(s.rfind(')') + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
        double utime = 0, stime = 0;
        fields >> utime >> stime;
        lastSystemShare = utime + stime > 0 ? stime / (utime + stime) : 0;
        // /proc counts in the kernel's clock ticks, which the auxiliary vector names.
        return (utime + stime) / static_cast<double>(getauxval(AT_CLKTCK));
    }
    mutable double lastSystemShare = 0;
    double RssKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
        return 0;
    }
    void Stop() {
        if (pid <= 0) return;
        close(toChild);
        if (fromChild) std::fclose(fromChild);
        fromChild = nullptr;
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("server child ended abnormally (status %d)\n", status);
        pid = 0;
    }
    ~ServerProcess() { Stop(); }
};

// ---- latency histogram: 1 µs buckets up to 100 ms, then one overflow bucket

struct Histogram {
    static constexpr std::size_t kBuckets = 100000;
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(kBuckets + 1);
    std::uint64_t total = 0;
    void Add(std::int64_t ns) {
        const auto us = static_cast<std::size_t>(std::max<std::int64_t>(0, ns / 1000));
        ++counts[std::min(us, kBuckets)];
        ++total;
    }
    void Merge(const Histogram& o) {
        for (std::size_t i = 0; i <= kBuckets; ++i) counts[i] += o.counts[i];
        total += o.total;
    }
    double PercentileMs(double p) const {
        if (total == 0) return 0;
        const auto rank = static_cast<std::uint64_t>(p * static_cast<double>(total - 1));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i <= kBuckets; ++i) {
            seen += counts[i];
            if (seen > rank) return static_cast<double>(i) / 1000.0;
        }
        return 100;
    }
    // "<µs> <count>" a line, for the buckets that hold any: several load generators' runs
    // (one per cluster node) can then be pooled into one distribution.
    void Write(const std::string& path) const {
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) return void(std::fprintf(stderr, "cannot write %s\n", path.c_str()));
        for (std::size_t i = 0; i <= kBuckets; ++i)
            if (counts[i])
                std::fprintf(out, "%zu %llu\n", i, static_cast<unsigned long long>(counts[i]));
        std::fclose(out);
    }
};

// ---- load clients: raw WebSocket connections, many per IO thread

struct Worker;

struct LoadPlayer : std::enable_shared_from_this<LoadPlayer> {
    LoadPlayer(Worker& w, asio::io_context& ioc, std::string room)
        : worker(w), ws(ioc), room(std::move(room)) {}

    Worker& worker;
    websocket::stream<beast::basic_stream<tcp, Executor>> ws;
    beast::flat_buffer readBuf;
    std::string room, pending, writing;
    bool writeInFlight = false, ready = false, active = false, failed = false;
    std::int32_t viewId = 0;
    std::int64_t nextCall = 0, nextStream = 0;
    std::int64_t phase = 0,
                 nextTick = 0;  // the room's send ticks (the server's phase), on the wall clock
    std::int64_t sendAt = 0;    // nextTick moved by the jitter
    std::vector<net::ServerMessage> decoded;

    void Start(const tcp::endpoint& server);
    void Read();
    void OnFrame(std::string_view frame, std::int64_t readAt);
    void Queue(const net::ClientMessage& m) {
        net::Encode(pending, m);
        Flush();
    }
    void Flush();
};

struct Worker {
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(ioc);
    std::vector<std::shared_ptr<LoadPlayer>> players;
    std::thread thread;
    asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor> timer{ioc};
    std::atomic<bool> sending{false};
    std::mt19937_64 rng{std::random_device{}()};
    // Counters, read by the main thread after a reset round trip through ioc.
    Histogram latency;
    std::uint64_t received = 0;
    std::atomic<int> ready{0}, failed{0};

    // Aligned (the clients' sending rule, net/protocol/send_clock.h): every player writes its
    // stream, and any call due, on its room's ticks of the wall clock, so a room's updates
    // arrive as one burst. Spread: each player on its own phase, checked every 2 ms.
    void Tick() {
        std::int64_t wait = 2'000'000;
        if (g_aligned && sending) {
            const std::int64_t wall = net::WallClockNanos();
            std::int64_t next = wall + wait;
            for (auto& p : players)
                if (p->active && p->ready) next = std::min(next, p->sendAt);
            wait = std::max<std::int64_t>(0, next - wall);
        }
        timer.expires_after(std::chrono::nanoseconds(wait));
        timer.async_wait([this](beast::error_code ec) {
            if (ec) return;
            if (sending) g_aligned ? SendTick() : SendDue();
            Tick();
        });
    }
    void SendTick() {
        const std::int64_t wall = net::WallClockNanos();
        for (auto& p : players) {
            if (!p->active || !p->ready || p->sendAt > wall + 20'000) continue;
            const std::int64_t tick = (p->nextTick - p->phase) / kTickNs;
            p->nextTick = net::NextSendTickNanos(std::max(wall, p->nextTick), kTickNs, p->phase);
            p->sendAt = p->nextTick + Jitter(rng);
            // Stamped as it goes out: the latency is the relay's, not this loop's.
            const std::int64_t now = NowNs();
            // 2 calls/s ride on 2 of the 10 ticks, a different pair for each player.
            if ((tick + p->viewId / net::kViewIdsPerActor) % 5 == 0)
                net::Encode(p->pending, net::ClientMessage{net::RpcMsg{
                                            p->viewId, net::RpcMode::AllViaServer, "c", {now}}});
            net::Encode(p->pending,
                        net::ClientMessage{net::StreamMsg{p->viewId, 1, {now, 1.5f, 3}}});
            p->Flush();
        }
    }
    void SendDue() {
        const std::int64_t now = NowNs();
        for (auto& p : players) {
            if (!p->active || !p->ready) continue;
            if (now >= p->nextCall) {
                p->nextCall += static_cast<std::int64_t>(1e9 / kCallsPerSecond);
                net::Encode(p->pending, net::ClientMessage{net::RpcMsg{
                                            p->viewId, net::RpcMode::AllViaServer, "c", {now}}});
            }
            if (now >= p->nextStream) {
                p->nextStream += static_cast<std::int64_t>(1e9 / kStreamsPerSecond);
                net::Encode(p->pending,
                            net::ClientMessage{net::StreamMsg{p->viewId, 1, {now, 1.5f, 3}}});
            }
            p->Flush();
        }
    }
    template <class F>
    auto Run(F f) {
        std::promise<decltype(f())> result;
        asio::post(ioc, [&] { result.set_value(f()); });
        return result.get_future().get();
    }
};

void LoadPlayer::Start(const tcp::endpoint& server) {
    beast::get_lowest_layer(ws).async_connect(
        server, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->failed = true, void(++self->worker.failed);
            beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true));
            self->ws.binary(true);
            self->ws.async_handshake("127.0.0.1", "/", [self](beast::error_code ec) {
                if (ec) return self->failed = true, void(++self->worker.failed);
                self->Read();
                if (!self->room.empty())
                    self->Queue(net::JoinOrCreateRoomMsg{self->room, {}, "", {}});
            });
        });
}

void LoadPlayer::Read() {
    ws.async_read(readBuf, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            if (!self->failed) ++self->worker.failed;
            self->failed = true;
            return;
        }
        const std::int64_t now = NowNs();  // the frame is read: decoding is the client's own time
        const auto data = self->readBuf.cdata();
        self->OnFrame({static_cast<const char*>(data.data()), data.size()}, now);
        self->readBuf.clear();
        self->Read();
    });
}

void LoadPlayer::OnFrame(std::string_view frame, std::int64_t now) {
    std::string error;
    if (!net::DecodeServerFrame(frame, decoded, error)) return;
    for (auto& m : decoded) {
        if (auto* call = std::get_if<net::RpcEventMsg>(&m)) {
            ++worker.received;
            if (call->Name == "c" && !call->Args.empty())
                worker.latency.Add(now - call->Args[0].AsInt());
            if (call->Name == "ready" && call->ViewId == viewId && !ready) {
                ready = true;
                ++worker.ready;
            }
        } else if (auto* stream = std::get_if<net::StreamMsg>(&m)) {
            ++worker.received;
            if (!stream->Values.empty()) worker.latency.Add(now - stream->Values[0].AsInt());
        } else if (auto* joined = std::get_if<net::JoinedRoomMsg>(&m)) {
            viewId = joined->ActorNumber * net::kViewIdsPerActor + 1;
            phase = net::TickPhaseNanos(joined->TickPhase, kTickNs);
            Queue(net::InstantiateMsg{viewId, "Load", {}, {}, 0, {}});
            // Comes back once the server has the object: then this player may send.
            Queue(net::RpcMsg{viewId, net::RpcMode::AllViaServer, "ready", {}});
        } else if (std::holds_alternative<net::WelcomeMsg>(m) && room.empty() && !ready) {
            ready = true;  // idle connection: connected is all it does
            ++worker.ready;
        }
    }
}

void LoadPlayer::Flush() {
    if (writeInFlight || pending.empty() || failed) return;
    std::swap(pending, writing);
    writeInFlight = true;
    ws.async_write(asio::buffer(writing),
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       self->writeInFlight = false;
                       self->writing.clear();
                       if (ec) {
                           if (!self->failed) ++self->worker.failed;
                           self->failed = true;
                           return;
                       }
                       self->Flush();
                   });
}

struct LoadGenerator {
    explicit LoadGenerator(std::uint16_t port, int threads)
        : endpoint(asio::ip::make_address("127.0.0.1"), port) {
        for (int i = 0; i < threads; ++i) workers.push_back(std::make_unique<Worker>());
        for (auto& w : workers) {
            w->Tick();
            // With --spin the clients busy-poll: on loopback the sender pays for waking a
            // sleeping receiver, which on a real network is the receiving machine's work.
            w->thread = std::thread([&w = *w] {
                if (!g_spin) return void(w.ioc.run());
                while (!w.ioc.stopped()) w.ioc.poll();
            });
        }
    }
    ~LoadGenerator() {
        for (auto& w : workers) {
            w->Run([&] {
                w->timer.cancel();
                for (auto& p : w->players) {
                    beast::error_code ec;
                    beast::get_lowest_layer(p->ws).socket().close(ec);
                }
                w->players.clear();
                return 0;
            });
            w->guard.reset();
            w->ioc.stop();
            w->thread.join();
        }
    }

    int Ready() const {
        int n = 0;
        for (auto& w : workers) n += w->ready;
        return n;
    }
    int Failed() const {
        int n = 0;
        for (auto& w : workers) n += w->failed;
        return n;
    }

    // Opens `count` connections (joining `roomOf(i)` unless it is empty), at most `inFlight`
    // handshakes at a time, and waits until all are ready. False on failures or after 120 s.
    bool Open(int count, const std::function<std::string(int)>& roomOf, int inFlight = 256) {
        const int start = Ready() + Failed();
        const int target = Ready() + count;
        const auto end = Clock::now() + std::chrono::seconds(120);
        for (int i = 0; i < count; ++i) {
            while (i - (Ready() + Failed() - start) >= inFlight && Clock::now() < end)
                std::this_thread::yield();
            const std::string room = roomOf(i);
            // A room's players are dealt over the workers like separate machines. On one worker
            // they would send and read one after another, which real players never do; but the
            // server would wake one sleeping thread per room tick instead of many
            // (--room-per-thread).
            const std::size_t slot = room.empty() || g_playersApart
                                         ? static_cast<std::size_t>(opened)
                                         : std::stoul(room.substr(5));
            ++opened;
            Worker& w = *workers[slot % workers.size()];
            w.Run([&] {
                auto p = std::make_shared<LoadPlayer>(w, w.ioc, room);
                w.players.push_back(p);
                p->Start(endpoint);
                return 0;
            });
        }
        while (Ready() < target && Failed() == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Ready() >= target && Failed() == 0;
    }

    // Players whose room number is below `rooms` send; the others stay connected and quiet.
    void SetActiveRooms(int rooms, std::mt19937& rng) {
        const std::int64_t now = NowNs();
        for (auto& w : workers)
            w->Run([&] {
                for (auto& p : w->players) {
                    const int number = p->room.empty() ? -1 : std::stoi(p->room.substr(5));
                    const bool active = number >= 0 && number < rooms;
                    if (active && !p->active) {  // spread the senders over the period
                        p->nextTick =
                            net::NextSendTickNanos(net::WallClockNanos(), kTickNs, p->phase);
                        p->sendAt = p->nextTick + Jitter(rng);
                        p->nextCall =
                            now + std::uniform_int_distribution<std::int64_t>(0, 500'000'000)(rng);
                        p->nextStream =
                            now + std::uniform_int_distribution<std::int64_t>(0, 100'000'000)(rng);
                    }
                    p->active = active;
                }
                return 0;
            });
    }
    void SetSending(bool on) {
        for (auto& w : workers) w->sending = on;
    }
    void Reset() {
        for (auto& w : workers)
            w->Run([&] {
                w->latency = Histogram();
                w->received = 0;
                return 0;
            });
    }
    std::pair<std::uint64_t, Histogram> Collect() {
        Histogram all;
        std::uint64_t received = 0;
        for (auto& w : workers)
            w->Run([&] {
                all.Merge(w->latency);
                received += w->received;
                return 0;
            });
        return {received, all};
    }

    tcp::endpoint endpoint;
    std::vector<std::unique_ptr<Worker>> workers;
    int opened = 0;
};

struct Measurement {
    int rooms = 0;
    double offered = 0, delivered = 0, cpu = 0, systemShare = 0, perCpuSecond = 0, p50 = 0, p99 = 0;
    double perFrame = 0;  // delivered messages per frame written
    double writeUs = 0;   // server CPU per frame written or read
    double holdMs = 0;    // the server's hold at the end
    bool sustained = false;
};

// A load is sustained while the latency is bounded by the server's hold, not by a queue that
// grows: p99 within the longest hold and 10 ms more, and at least 50 ms.
double SustainedP99Ms(const ServerProcess& server) {
    return std::max(50.0, server.windowMicros / 1000.0 + 10);
}

Measurement Measure(LoadGenerator& gen, ServerProcess& server, int rooms, double seconds,
                    std::mt19937& rng) {
    gen.SetActiveRooms(rooms, rng);
    gen.SetSending(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle
    gen.Reset();
    const double cpu0 = server.CpuSeconds();
    const auto s0 = server.Stats();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    auto [received, histogram] = gen.Collect();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = server.CpuSeconds() - cpu0;
    const auto s1 = server.Stats();
    gen.SetSending(false);
    gen.SetActiveRooms(0, rng);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1000));  // drain what an overload left queued

    Measurement m;
    m.rooms = rooms;
    m.offered = rooms * kPlayersPerRoom * kDeliveriesPerPlayer;
    m.delivered = static_cast<double>(received) / elapsed;
    m.cpu = cpu / elapsed;
    m.perCpuSecond = cpu > 0 ? static_cast<double>(received) / cpu : 0;
    m.p50 = histogram.PercentileMs(0.50);
    m.p99 = histogram.PercentileMs(0.99);
    if (!g_latencyOut.empty()) histogram.Write(g_latencyOut);
    m.systemShare = server.lastSystemShare;
    m.perFrame =
        s1.written > s0.written ? (s1.delivered - s0.delivered) / (s1.written - s0.written) : 0;
    m.writeUs = s1.written > s0.written
                    ? cpu / ((s1.written - s0.written) + (s1.received - s0.received)) * 1e6
                    : 0;
    m.holdMs = s1.holdMs;
    m.sustained = m.delivered >= 0.97 * m.offered && m.p99 <= SustainedP99Ms(server);
    return m;
}

void Print(const char* label, const Measurement& m) {
    std::printf(
        "%-10s rooms %4d players %5d  offered %9.0f/s delivered %9.0f/s  server CPU %5.1f%% (sys "
        "%2.0f%%)  %9.0f msgs/CPU-s  %4.1f msgs/frame  %4.1f us/frame in or out  hold %5.1f ms  "
        "p50 %6.3f ms  p99 %7.3f ms%s\n",
        label, m.rooms, m.rooms * kPlayersPerRoom, m.offered, m.delivered, m.cpu * 100,
        m.systemShare * 100, m.perCpuSecond, m.perFrame, m.writeUs, m.holdMs, m.p50, m.p99,
        m.sustained ? "" : "  (not sustained)");
    std::fflush(stdout);
}

struct LoadResult {
    bool done = false;
    Measurement best, half, ninety;
};

LoadResult RoomLoad(bool quick, std::uint32_t flushMicros, int threads, int fixedRooms,
                    double seconds) {
    LoadResult result;
    ServerProcess server;
    if (!server.Start(flushMicros))
        return std::printf("load: cannot start the server child\n"), result;
    LoadGenerator gen(server.port, threads);
    std::mt19937 rng(7);
    if (seconds <= 0) seconds = quick ? 1.5 : 3;
    const std::vector<int> steps =
        fixedRooms > 0 ? std::vector<int>{fixedRooms}
        : quick        ? std::vector<int>{10, 40, 80}
                       : std::vector<int>{5,  10,  15,  20,  25,  30,  40,  50,  60,
                                          80, 100, 125, 150, 175, 200, 225, 250, 300};
    int connected = 0, best = 0;
    Measurement bestM;
    std::printf(
        "== room load: %d players per room, %g calls/s and a %g Hz stream each, %s, server flush "
        "%s, %d load threads (%s), server on core %d\n",
        kPlayersPerRoom, kCallsPerSecond, kStreamsPerSecond,
        g_aligned ? "sent on shared wall-clock ticks" : "each player on its own phase",
        server.quietMicros
            ? ("when quiet for " + std::to_string(server.quietMicros) + " us, at most " +
               std::to_string(server.flushMicros) + " us after the first")
                  .c_str()
        : server.flushMicros ? (std::to_string(server.flushMicros) + " us window").c_str()
                             : "every IO round",
        threads, g_playersApart ? "a room's players dealt over them" : "one per room", g_serverCpu);
    std::printf(
        "   latency: from the sender's write (stamped as it goes out) to the recipient's read of "
        "the frame, one clock\n");
    std::printf(
        "   sends %s; the server's window grows with its load up to %u us; a load is sustained "
        "with 97 %% of the offered messages delivered and p99 <= %.0f ms\n",
        g_aligned && g_jitterNs > 0
            ? ("up to " + std::to_string(g_jitterNs / 1e6).substr(0, 4) + " ms after their ticks")
                  .c_str()
            : "without jitter",
        server.windowMicros, SustainedP99Ms(server));
    for (int rooms : steps) {
        if (!gen.Open((rooms - connected) * kPlayersPerRoom, [&](int i) {
                return "room-" + std::to_string(connected + i / kPlayersPerRoom) + g_roomTag;
            })) {
            std::printf("load: could not connect %d rooms\n", rooms);
            break;
        }
        connected = rooms;
        const Measurement m = Measure(gen, server, rooms, seconds, rng);
        Print("ramp", m);
        if (!m.sustained) break;
        best = rooms;
        bestM = m;
    }
    if (best == 0 || fixedRooms > 0) return result;
    // A short step can pass on a lucky stretch of a shared machine: the highest load is the
    // highest that also holds for a longer run, stepping down from `from`.
    auto confirm = [&](int from, const char* label) {
        for (auto step = std::find(steps.begin(), steps.end(), from);; --step) {
            const Measurement m = Measure(gen, server, *step, seconds * 3, rng);
            Print(label, m);
            if (m.sustained) return std::pair{*step, m};
            if (step == steps.begin()) return std::pair{0, m};
        }
    };
    std::tie(best, bestM) = confirm(best, "confirm");
    // The machine's speed drifts: when 90 % of the highest load fails, the highest is confirmed
    // again, and if it has fallen, 50 % and 90 % are taken again against the new one, so that
    // all three come from one stretch.
    for (int round = 0; best > 0; ++round) {
        std::printf(
            "highest sustained: %d rooms (%d players, %.0f deliveries/s, %.0f delivered messages "
            "per server CPU-second)\n",
            best, best * kPlayersPerRoom, bestM.delivered, bestM.perCpuSecond);
        result.best = bestM;
        // Longer runs here: a p99 of a few seconds hangs on single stalls of the machine.
        result.half = Measure(gen, server, std::max(1, best / 2), seconds * 3, rng);
        Print("50% load", result.half);
        result.ninety = Measure(gen, server, std::max(1, best * 9 / 10), seconds * 3, rng);
        Print("90% load", result.ninety);
        if (result.ninety.sustained || round == 1) break;
        const auto [again, againM] = confirm(best, "reconfirm");
        if (again == best) break;  // the highest still holds: the 90 % figure stands as measured
        best = again, bestM = againM;
    }
    if (best == 0) return result;
    result.done = true;
    return result;
}

// Loopback misstates a network both ways, so each goal is read where it misstates least:
//  - one thread per room: the server wakes one sleeping receiver per room tick, closest to a
//    network, where it wakes none; so the server's CPU per message;
//  - players apart: no client sends or reads for others, as separate machines; so the latency.
void RoomLoadBothWays(bool quick, std::uint32_t flushMicros, int threads, double seconds) {
    g_playersApart = false;
    const LoadResult perThread = RoomLoad(quick, flushMicros, threads, 0, seconds);
    g_playersApart = true;
    const LoadResult apart = RoomLoad(quick, flushMicros, threads, 0, seconds);
    if (!perThread.done || !apart.done) return;
    std::printf(
        "== room load goals: %.2f M delivered messages per server CPU-second (one thread per room; "
        "goal >= 1 M; players apart %.2f M); "
        "p99 %.3f ms at 50%% load (players apart; goal <= 1 ms; one thread per room %.3f ms), %.3f "
        "ms at 90%% (goal <= 5 ms; one thread per room %.3f ms)\n",
        perThread.best.perCpuSecond / 1e6, apart.best.perCpuSecond / 1e6, apart.half.p99,
        perThread.half.p99, apart.ninety.p99, perThread.ninety.p99);
}

// ---- late joiner

struct Counting : net::ClientListener {
    bool master = false, joined = false;
    int created = 0, calls = 0;
    void OnConnectedToMaster() override { master = true; }
    void OnJoinedRoom() override { joined = true; }
    void OnObjectCreated(const net::ObjectCreatedMsg&) override { ++created; }
    void OnRpc(const net::RpcEventMsg&) override { ++calls; }
};

bool Spin(net::Client& c, const std::function<bool()>& done, double seconds = 20) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        c.Poll();
        if (done()) return true;
    }
    return false;
}

void LateJoiner(bool quick) {
    ServerProcess server;
    if (!server.Start()) return;
    Counting ownerSeen;
    net::Client owner(&ownerSeen);
    owner.Connect("127.0.0.1", server.port);
    if (!Spin(owner, [&] { return ownerSeen.master; }))
        return void(std::printf("late joiner: no welcome\n"));
    owner.JoinOrCreateRoom("late", {});
    Spin(owner, [&] { return ownerSeen.joined; });
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 200; ++i) {
        ids.push_back(owner.Instantiate("Sparkler", {static_cast<float>(i), 0, 0}, {}, 0, {}));
        for (int k = 0; k < 5; ++k)
            owner.SendRpc(ids.back(), net::RpcMode::AllBufferedViaServer, "RPC_SetSparklerInfo",
                          {k, 0.25f, 0.5f, 0.0f, 1234});
        if (i % 20 == 19)
            Spin(owner,
                 [&] { return ownerSeen.calls == (i + 1) * 5; });  // stay under the frame limit
    }
    const int runs = quick ? 5 : 20;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        Counting seen;
        net::Client joiner(&seen);
        joiner.Connect("127.0.0.1", server.port);
        if (!Spin(joiner, [&] { return seen.master; })) break;
        const auto t0 = Clock::now();
        joiner.JoinOrCreateRoom("late", {});
        if (!Spin(joiner, [&] { return seen.created == 200 && seen.calls == 1000; })) {
            std::printf("late joiner: got %d objects and %d calls only\n", seen.created,
                        seen.calls);
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        joiner.Disconnect();
        joiner.Poll();
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf(
        "== late joiner: 200 objects + 1,000 kept calls in %.2f ms median, %.2f ms worst of %zu "
        "(goal < 50 ms)\n",
        ms[ms.size() / 2], ms.back(), ms.size());
}

// ---- idle connections

void IdleConnections(bool quick) {
    const int wanted = quick ? 2000 : 20000;
    int count = wanted;
    if (!RaiseFileLimit(static_cast<rlim_t>(wanted) + 200)) {
        // The server needs one descriptor per connection plus a few of its own.
        rlimit lim{};
        getrlimit(RLIMIT_NOFILE, &lim);
        count = static_cast<int>(lim.rlim_cur) - 200;
        std::printf(
            "== idle connections: %d skipped: the open-file limit cannot be raised above %lu; "
            "measuring %d instead\n",
            wanted, static_cast<unsigned long>(lim.rlim_cur), count);
    }
    ServerProcess server;
    if (!server.Start()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double before = server.RssKiB();
    LoadGenerator gen(server.port, 4);
    if (!gen.Open(count, [](int) { return std::string(); })) {
        std::printf("== idle connections: only %d of %d connected (%d failed)\n", gen.Ready(),
                    count, gen.Failed());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double after = server.RssKiB();
    std::printf(
        "== idle connections: %d held, server memory %.0f KiB -> %.0f KiB: %.2f KiB each (goal < 4 "
        "KiB)\n",
        count, before, after, (after - before) / count);
}

// ---- the floor: what one small write on loopback costs the writer here

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void LoopbackFloor() {
    std::printf(
        "== loopback floor: writer CPU per write() to a TCP peer whose reader thread sleeps in "
        "read()\n");
    for (std::size_t size : {64, 512, 2048, 8192}) {
        asio::io_context ioc;
        tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        tcp::socket writer(ioc), reader(ioc);
        writer.connect(acceptor.local_endpoint());
        acceptor.accept(reader);
        writer.set_option(tcp::no_delay(true));
        std::atomic<bool> done{false};
        std::thread drain([&] {
            std::vector<char> buf(1 << 16);
            beast::error_code ec;
            while (!done) {
                reader.read_some(asio::buffer(buf), ec);
                if (ec) break;
            }
        });
        const std::string bytes(size, 'x');
        const int writes = 20000;
        double cpu = 0;
        for (int i = 0; i < writes; ++i) {
            const double before = ThreadCpuSeconds();
            asio::write(writer, asio::buffer(bytes));
            cpu += ThreadCpuSeconds() - before;
            // Paced like the server's flushes to many peers: the reader is asleep again.
            const auto until = Clock::now() + std::chrono::microseconds(50);
            while (Clock::now() < until) {
            }
        }
        done = true;
        writer.close();
        drain.join();
        std::printf(
            "   %5zu-byte writes: %.1f us of writer CPU each (the reader's wake-up and TCP receive "
            "run on it)\n",
            size, cpu / writes * 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::uint32_t flush = kDefaultFlush;
    int threads = 12, fixedRooms = 0;
    int layout = 0;  // both, one thread per room, players apart
    bool serverCpuGiven = false;
    double seconds = 0;
    std::string only;  // load, late or idle
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve") == 0 && i + 4 < argc) g_redis = argv[i + 4];
        if (std::strcmp(argv[i], "--serve") == 0 && i + 3 < argc)
            return Serve(static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10)),
                         static_cast<std::uint32_t>(std::strtoul(argv[i + 2], nullptr, 10)),
                         static_cast<std::uint32_t>(std::strtoul(argv[i + 3], nullptr, 10)));
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        if (std::strcmp(argv[i], "--spin") == 0) g_spin = true;
        if (std::strcmp(argv[i], "--spread") == 0) g_aligned = false;
        if (std::strcmp(argv[i], "--room-per-thread") == 0) layout = 1;
        if (std::strcmp(argv[i], "--players-apart") == 0) layout = 2;
        if (std::strcmp(argv[i], "--rooms") == 0 && i + 1 < argc)
            fixedRooms = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        if (std::strcmp(argv[i], "--flush-us") == 0 && i + 1 < argc)
            flush = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--quiet-us") == 0 && i + 1 < argc)
            g_quietMicros = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--redis") == 0 && i + 1 < argc) g_redis = argv[++i];
        if (std::strcmp(argv[i], "--latency-out") == 0 && i + 1 < argc) g_latencyOut = argv[++i];
        if (std::strcmp(argv[i], "--window-us") == 0 && i + 1 < argc)
            g_windowMicros = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--server-cpu") == 0 && i + 1 < argc)
            g_serverCpu = std::atoi(argv[++i]), serverCpuGiven = true;
        if (std::strcmp(argv[i], "--jitter") == 0 &&
            i + 1 < argc)  // under a tick, or sends would skip ticks
            g_jitterNs = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(std::atof(argv[++i]) * 1e6), 0, kTickNs * 9 / 10);
    }
    engine::Log::SetEcho(false);
    signal(SIGPIPE, SIG_IGN);
    // The runner pins benchmarks to one core; a server and its load need more than one. The
    // server gets a core of its own, the load the others.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t rest;
    CPU_ZERO(&rest);
    if (g_serverCpu >= cores) g_serverCpu = -1, serverCpuGiven = false;
    if (cores >= 2 && g_serverCpu < 0) g_serverCpu = cores - 1;
    if (serverCpuGiven) {
        // Given a server core, the load keeps to the cores it was started on (taskset), so
        // several runs side by side stay apart.
        sched_getaffinity(0, sizeof(rest), &rest);
        CPU_CLR(g_serverCpu, &rest);
    } else {
        for (int c = 0; c < cores; ++c)
            if (c != g_serverCpu) CPU_SET(c, &rest);
    }
    sched_setaffinity(0, sizeof(rest), &rest);
    RaiseFileLimit(60000);
    // Other work on a shared machine should not decide the latency figures: ahead of it, if
    // allowed.
    setpriority(PRIO_PROCESS, 0, -10);

    if (only == "floor") LoopbackFloor();
    if (only.empty() || only == "load") {
        g_playersApart = layout != 1;
        if (layout == 0 && fixedRooms == 0)
            RoomLoadBothWays(quick, flush, threads, seconds);
        else
            RoomLoad(quick, flush, threads, fixedRooms, seconds);
    }
    if (only.empty() || only == "late") LateJoiner(quick);
    if (only.empty() || only == "idle") IdleConnections(quick);
    return 0;
}
