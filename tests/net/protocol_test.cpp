// The wire encoding: every message survives a round trip; bad bytes are refused, never crash.
#include <gtest/gtest.h>

#include "net/protocol/codec.h"

namespace net {
namespace {

// Drives the codec both ways: messages are packed into a string with Encode or EncodeOne, then
// DecodeClientFrame or DecodeServerFrame unpacks that string into a vector, returning false and
// filling an error string on failure. Client and server messages are separate variant types with a
// decoder each, and one frame may hold many messages back to back. The tests compare re-encoded
// bytes, look at the exact bytes or value types chosen for numbers, and feed in hand-made frames
// that must be refused or tolerated.
TEST(ProtocolTest, EveryMessageRoundTripsInOneFrame) {
    RoomOptions options;
    options.MaxPlayers = 20;
    options.CustomRoomProperties = {{"CityName", "東京"}, {"n", 3}};
    options.CustomRoomPropertiesForLobby = {"CityName"};
    // One argument list mixes nil, bool, negative integer, fraction, text, binary and nested
    // arrays, so each message that carries it exercises all these value kinds.
    const Array args = {Value(), true, -5, 2.5, "text", Binary{0, 255}, Array{1, Array{"deep"}}};
    const std::vector<ClientMessage> client = {
        SetNickNameMsg{"Fox#Red/Aki"},
        JoinLobbyMsg{""},
        LeaveLobbyMsg{},
        JoinOrCreateRoomMsg{"R", options, "L", {"u1"}},
        LeaveRoomMsg{},
        SetRoomPropertiesMsg{{{"k", Value()}}},
        SetRoomStateMsg{false, Value(), 8},
        InstantiateMsg{100001, "Sparkler", {1, 2.5f, -3}, {0, 0, 0.5f, 1}, 3, args},
        DestroyMsg{100001},
        RpcMsg{100001, RpcMode::AllBufferedViaServer, "RPC_SetMaterialColor", args},
        StreamMsg{100001, 2, args},
        PingMsg{-1}};
    const std::vector<ServerMessage> server = {
        WelcomeMsg{1, "yomibi"},
        JoinedLobbyMsg{""},
        LeftLobbyMsg{},
        RoomListMsg{true, {RoomInfo{"R", 3, 20, true, false, true, {{"CityName", "東京"}}}}},
        JoinedRoomMsg{"R",
                      2,
                      true,
                      20,
                      true,
                      true,
                      {{"a", 1}},
                      {{1, "A"}, {2, "B"}},
                      0x8000,
                      "00ff00ff00ff00ff00ff00ff00ff00ff"},
        JoinRoomFailedMsg{1, "full"},
        LeftRoomMsg{},
        PlayerEnteredMsg{{3, "C"}},
        PlayerLeftMsg{3},
        NickChangedMsg{2, "D"},
        RoomPropertiesChangedMsg{1, {{"x", 1}}},
        RoomStateChangedMsg{false, true, 5},
        ObjectCreatedMsg{200001, 2, "P", {1, 2, 3}, {0, 0, 0, 1}, 0, args},
        ObjectDestroyedMsg{200001},
        RpcEventMsg{200001, 2, "RPC_X", args},
        StreamMsg{200001, 0, {}},
        PongMsg{7},
        ErrorMsg{-3, "why"}};

    // Encode appends, so all twelve messages end up in one string and the decoder has to find each
    // boundary itself.
    std::string frame;
    for (const auto& m : client) Encode(frame, m);
    std::vector<ClientMessage> decoded;
    std::string error;
    ASSERT_TRUE(DecodeClientFrame(frame, decoded, error)) << error;
    ASSERT_EQ(decoded.size(), client.size());
    // Encoding the decoded messages again and comparing bytes checks every encoded field without
    // needing equality on the message types.
    std::string again;
    for (const auto& m : decoded) Encode(again, m);
    EXPECT_EQ(again, frame);

    // The string is reused, and since Encode appends, leftover client messages would make the
    // server decoder refuse the frame.
    frame.clear();
    for (const auto& m : server) Encode(frame, m);
    std::vector<ServerMessage> decodedServer;
    ASSERT_TRUE(DecodeServerFrame(frame, decodedServer, error)) << error;
    ASSERT_EQ(decodedServer.size(), server.size());
    again.clear();
    for (const auto& m : decodedServer) Encode(again, m);
    EXPECT_EQ(again, frame);
    // Index 14 is the RpcEventMsg in the list above. Comparing its values with the originals
    // catches a loss that both encoding passes would share and byte equality would miss.
    EXPECT_EQ(std::get<RpcEventMsg>(decodedServer[14]).Args, args);
}

// A receiver can't tell 2.0 from 2 by type, so code that wants a float has to accept an integer as
// well. Here 2.0f and -0.0 come back as integers, the latter without its sign, while 0.25 stays a
// double.
TEST(ProtocolTest, WholeNumberFloatsTravelAsIntegers) {
    std::vector<ClientMessage> decoded;
    std::string error;
    ASSERT_TRUE(DecodeClientFrame(
        EncodeOne(ClientMessage{RpcMsg{1, RpcMode::AllViaServer, "f", {2.0f, -0.0, 0.25}}}),
        decoded, error));
    const Array& args = std::get<RpcMsg>(decoded[0]).Args;
    EXPECT_TRUE(args[0].IsInt());
    EXPECT_EQ(args[0].AsDouble(), 2.0);
    EXPECT_TRUE(args[1].IsInt());
    EXPECT_TRUE(args[2].IsDouble());
}

// 2^64 is whole but beyond every integer: it must go as a float, without an out-of-range
// conversion on the way (the sanitizer build traps on one).
TEST(ProtocolTest, TwoToTheSixtyFourTravelsAsAFloat) {
    // A power of two is exact in both float and double, so the equality checks below need no
    // tolerance.
    const double big = 18446744073709551616.0;
    const std::string frame = EncodeOne(
        ClientMessage{InstantiateMsg{100001, "p", {static_cast<float>(big), 0, 0}, {}, 0, {big}}});
    // The explicit length keeps the zero bytes, at which a plain literal would be cut. In
    // 0x5f800000 the exponent field is 191, and 191 - 127 = 64.
    EXPECT_NE(frame.find(std::string("\xca\x5f\x80\x00\x00", 5)),
              std::string::npos);  // the float32 position x
    // In the wider form the exponent field is 0x43f = 1087, and 1087 - 1023 = 64, so the same
    // number is stored in full double width.
    EXPECT_NE(frame.find(std::string("\xcb\x43\xf0\x00\x00\x00\x00\x00\x00", 9)),
              std::string::npos);  // the float64 value
    std::vector<ClientMessage> decoded;
    std::string error;
    ASSERT_TRUE(DecodeClientFrame(frame, decoded, error)) << error;
    const auto& m = std::get<InstantiateMsg>(decoded[0]);
    EXPECT_EQ(m.Position.x, static_cast<float>(big));
    ASSERT_TRUE(m.Data[0].IsDouble());
    EXPECT_EQ(m.Data[0].AsDouble(), big);
}

// Refusal is all or nothing: the decoder returns false, hands out no messages and says why. A
// caller therefore never acts on the first half of a bad frame.
TEST(ProtocolTest, MalformedFramesAreRefusedWhole) {
    // A valid message to put in front of a truncated one. It decodes by itself, so that case shows
    // that messages already read are withheld when a later one fails.
    const std::string good = EncodeOne(ClientMessage{PingMsg{1}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"invalid byte", "\xc1"},
        {"not an array", "\x05"},
        {"empty array", "\x90"},
        {"unknown type", "\x91\x63"},
        {"server message sent by a client", EncodeOne(ServerMessage{PongMsg{1}})},
        {"missing field", "\x91\x0a"},
        {"wrong field type", "\x92\x0a\x05"},
        {"integer out of range", "\x92\x15\xcf\xff\xff\xff\xff\xff\xff\xff\xff"},
        {"map where a value belongs", "\x95\x16\x01\x01\xa1x\x91\x80"},
        {"unknown call mode", "\x95\x16\x01\x09\xa1x\x90"},
        {"huge array length", std::string("\xdd\xff\xff\xff\xff", 5)},
        {"huge string length", std::string("\x92\x0a\xdb\xff\xff\xff\xff", 7)},
        {"good message then truncated", good + "\x92\x0a"},
        {"too deep", std::string(100, '\x91')},
    };
    for (const auto& c : cases) {
        // Both outputs are new for each case, so a message or error text left by an earlier case
        // can't satisfy the checks.
        std::vector<ClientMessage> out;
        std::string error;
        EXPECT_FALSE(DecodeClientFrame(c.bytes, out, error)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Surplus fields are skipped while missing ones are refused, so a message can gain fields at its
// end and still be read by a decoder that doesn't know them.
TEST(ProtocolTest, ExtraTrailingFieldsAreIgnored) {
    std::vector<ClientMessage> out;
    std::string error;
    ASSERT_TRUE(DecodeClientFrame(std::string("\x93\x1e\x07\xc0", 4), out, error))
        << error;  // Ping 7, nil
    EXPECT_EQ(std::get<PingMsg>(out[0]).Token, 7);
}

}  // namespace
}  // namespace net
