// Writes a seed corpus for room_service_fuzz: one frame of each client message, from each of
// the three players (the first byte), with object ids of that player's own block.

#include <cstdio>
#include <fstream>
#include <string>

#include "net/protocol/codec.h"

int main(int argc, char** argv) {
    using namespace net;
    const std::string dir = argc > 1 ? argv[1] : ".";
    int written = 0;
    // The player byte comes first and the messages follow it encoded end to end, so one seed can
    // carry several messages in a single frame. The folder has to exist already, since ofstream
    // does not create it.
    auto seed = [&](unsigned char player, std::initializer_list<ClientMessage> messages) {
        std::string frame(1, static_cast<char>(player));
        for (const auto& m : messages) Encode(frame, m);
        std::ofstream(dir + "/seed" + std::to_string(written++), std::ios::binary) << frame;
    };
    // Eleven seeds a player: player 0 writes seed0 to seed10, player 1 starts at seed11, and the
    // last file is seed32.
    for (unsigned char player = 0; player < 3; ++player) {
        // Player 0 takes the block of actor 1, so its id is kViewIdsPerActor + 1; player 2 gets 3
        // * kViewIdsPerActor + 1.
        const std::int32_t view = (player + 1) * kViewIdsPerActor + 1;
        Properties props;
        props["CityName"] = Value(std::string("東京"));
        seed(player, {SetNickNameMsg{"名前"}});
        seed(player, {JoinLobbyMsg{""}, LeaveLobbyMsg{}});
        // The fuzz target has already sent each player into room "R", so the frame leaves before
        // it joins again.
        seed(player, {LeaveRoomMsg{}, JoinOrCreateRoomMsg{"R", {}, "", {}}});
        seed(player, {RejoinRoomMsg{"R", 2, "00112233445566778899aabbccddeeff"}});
        seed(player, {SetRoomPropertiesMsg{props}});
        seed(player, {SetRoomStateMsg{Value(false), Value(true), Value(std::int64_t{4})}});
        seed(player, {InstantiateMsg{view,
                                     "Sparkler",
                                     {1, 2, 3},
                                     {0, 0, 0, 1},
                                     0,
                                     {Value(1.5), Value(std::string("x"))}}});
        seed(player, {DestroyMsg{view}});
        seed(player, {RpcMsg{view,
                             RpcMode::AllBufferedViaServer,
                             "RPCSetLook",
                             {Value(std::int64_t{3}), Value(std::int64_t{1})}}});
        seed(player, {RpcMsg{view, RpcMode::AllLocalFirst, "RPCDrop", {}},
                      StreamMsg{view, 0, {Value(1.0), Value(2.0)}}});
        seed(player, {PingMsg{42}});
    }
    std::printf("%d seeds in %s\n", written, dir.c_str());
}
