// The in-process server the game starts when no server is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/server/embedded_server.h"
#include "net_test_util.h"

namespace net::test {
namespace {

class EmbeddedServerTest : public LoopbackTest {};

TEST_F(EmbeddedServerTest, ServesRoomsAndFilesOnLoopbackUntilItGoes) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("yomibi-embedded-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "files");
    std::ofstream(dir / "server.json") << R"({"server_name": "embedded"})";
    auto embedded = std::make_unique<EmbeddedServer>(dir);
    EXPECT_EQ(embedded->Url(), "");
    port_ = embedded->Start();
    ASSERT_NE(port_, 0);
    EXPECT_EQ(embedded->Url(), "ws://127.0.0.1:" + std::to_string(port_));

    Player& a = Join("R", "A");
    EXPECT_EQ(a.Net.ServerName(), "embedded") << "settings come from the data folder";
    Player& b = Join("R", "B");
    Join("R", "C");
    a.Net.Instantiate("Obj", {}, {});
    Barrier(a, {&a, &b});
    embedded.reset();  // with a full room: the leavers are announced while the server stops
    EXPECT_TRUE(WaitFor([&] { return a.Seen.Disconnected && b.Seen.Disconnected; }))
        << "stopped on destruction";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace net::test
