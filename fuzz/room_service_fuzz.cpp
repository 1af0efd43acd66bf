// libFuzzer target for what a client can send and what a client must read. Each input is one
// frame from one of three players in a room (its first byte picks the player); the service must
// neither crash nor send anything a client could not decode. The same bytes are also read as a
// frame from the server, and every client message they decode to must encode and decode again.
// Built and run by scripts/fuzz.sh with clang.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "net/protocol/codec.h"
#include "net/server/room_service.h"

namespace {

constexpr int kPlayers = 3;

[[noreturn]] void Fail(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    __builtin_trap();
}

class CheckingLink : public net::PeerLink {
public:
    void Deliver(std::string_view bytes) override {
        std::vector<net::ServerMessage> messages;
        std::string error;
        if (!net::DecodeServerFrame(bytes, messages, error, 1 << 20))
            Fail("the server sent an undecodable frame", error);
    }
    void Close(std::string_view) override { closed = true; }
    bool closed = false;
};

std::string Frame(const net::ClientMessage& message) {
    std::string frame;
    net::Encode(frame, message);
    return frame;
}

// One service for the whole run, so that inputs build on the rooms, objects and kept calls of
// the ones before.
struct Room {
    Room() {
        engine::Log::SetEcho(false);
        for (int i = 0; i < kPlayers; ++i) Connect(i);
    }
    void Connect(int i) {
        links[i] = std::make_unique<CheckingLink>();
        ids[i] = service.Connect(links[i].get(), "fuzz");
        service.Receive(ids[i], Frame(net::JoinOrCreateRoomMsg{"R", {}, "", {}}));
    }
    double now = 0;
    net::RoomService service{net::ServerConfig{}, [this] { return now; }};
    std::unique_ptr<CheckingLink> links[kPlayers];
    net::PeerId ids[kPlayers] = {};
};

void CheckDecoding(std::string_view bytes) {
    std::string error;
    std::vector<net::ServerMessage> fromServer;
    net::DecodeServerFrame(bytes, fromServer, error, 1 << 16);
    std::vector<net::ClientMessage> fromClient;
    if (!net::DecodeClientFrame(bytes, fromClient, error, 1 << 16)) return;
    for (const auto& message : fromClient) {
        std::vector<net::ClientMessage> again;
        if (!net::DecodeClientFrame(Frame(message), again, error, 1 << 20) || again.size() != 1)
            Fail("a decoded client message did not encode back", error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Room* room = new Room;  // lives for the run
    if (size == 0) return 0;
    const std::string_view frame(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckDecoding(frame);

    room->now += 1.0;  // a second apart: the flood limits never trip
    const int who = data[0] % kPlayers;
    if (room->links[who]->closed) room->Connect(who);
    room->service.Receive(room->ids[who], frame);
    if (data[0] == 0xFF) {
        room->service.Disconnect(room->ids[who], "fuzz");
        room->links[who]->closed = true;
    } else if (data[0] == 0xFE) {
        room->service.Tick();
    }
    return 0;
}
