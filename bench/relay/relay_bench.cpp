// The room service's own work for a room's send tick, without sockets or Beast: 20 players each
// send one frame with their stream and, on 2 ticks of 10, a call; every member gets it. The load
// generator in bench/net measures the whole server; this isolates the decoding, the authority
// checks, the encoding and the appending to outgoing frames, which are ours to make cheap.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/protocol/codec.h"
#include "net/server/room_service.h"

namespace {

constexpr int kPlayers = 20;

class BufferLink : public net::PeerLink {
public:
    void Deliver(std::string_view bytes) override {
        if (out_.size() > (1 << 16)) out_.clear();  // as if written: the buffer stays warm
        out_.append(bytes);
    }
    void Close(std::string_view) override {}

private:
    std::string out_;
};

std::string Frame(const net::ClientMessage& message) {
    std::string frame;
    net::Encode(frame, message);
    return frame;
}

void BM_RoomTick(benchmark::State& state) {
    double now = 0;
    net::RoomService service(net::ServerConfig{}, [&now] { return now; });
    std::vector<BufferLink> links(kPlayers);
    std::vector<net::PeerId> ids;
    for (auto& link : links) {
        const net::PeerId id = service.Connect(&link, "bench");
        service.Receive(id, Frame(net::JoinOrCreateRoomMsg{"R", {}, "", {}}));
        ids.push_back(id);
    }
    // Actors are numbered in joining order; each player owns one object, like a sparkler.
    std::vector<std::int32_t> views;
    for (int i = 0; i < kPlayers; ++i) {
        views.push_back((i + 1) * net::kViewIdsPerActor + 1);
        service.Receive(ids[i], Frame(net::InstantiateMsg{views[i], "Load", {}, {}, 0, {}}));
    }

    // Frames as the clients send them, encoded beforehand: ten ticks' worth per player.
    std::vector<std::vector<std::string>> frames(10, std::vector<std::string>(kPlayers));
    for (int t = 0; t < 10; ++t)
        for (int i = 0; i < kPlayers; ++i) {
            const std::int64_t stamp = t * 1000 + i;
            if ((t + i) % 5 == 0)
                net::Encode(frames[t][i], net::ClientMessage{net::RpcMsg{
                                              views[i], net::RpcMode::AllViaServer, "c", {stamp}}});
            net::Encode(frames[t][i],
                        net::ClientMessage{net::StreamMsg{views[i], 1, {stamp, 1.5f, 3}}});
        }

    std::int64_t tick = 0;
    const auto delivered = service.Stats().DeliveredMessages;
    for (auto _ : state) {
        now += 0.1;
        const auto& tickFrames = frames[tick % 10];
        for (int i = 0; i < kPlayers; ++i) service.Receive(ids[i], tickFrames[i]);
        ++tick;
    }
    const double messages = static_cast<double>(service.Stats().DeliveredMessages - delivered);
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["msgs_per_tick"] = messages / static_cast<double>(tick);
}
BENCHMARK(BM_RoomTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
