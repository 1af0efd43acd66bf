// Plain HTTP GET on the room service's port: files from a folder and the version sheet.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net_test_util.h"

namespace net::test {
namespace {
namespace fs = std::filesystem;

struct Reply {
    int Status = 0;
    std::string Headers, Body;
};

// One request over a fresh loopback connection, read until the server closes it.
Reply Get(std::uint16_t port, const std::string& target, const std::string& method = "GET") {
    Reply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return ::close(fd), reply;
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string raw;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) raw.append(buf, n);
    ::close(fd);
    const auto split = raw.find("\r\n\r\n");
    if (raw.size() < 12 || split == std::string::npos) return reply;
    reply.Status = std::stoi(raw.substr(9, 3));
    reply.Headers = raw.substr(0, split);
    reply.Body = raw.substr(split + 4);
    return reply;
}

class HttpTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        dir_ = fs::temp_directory_path() / ("yomibi-http-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "files/Resources/Video");
        fs::create_directories(dir_ / "files/AssetBundleResources");
        Write(dir_ / "files/Resources/Video/rain.mp4", std::string("\0\0\0\x18" "ftypmp42", 12));
        Write(dir_ / "files/AssetBundleResources/bundle", "bundle bytes");
        Write(dir_ / "secret.txt", "outside the root");
        fs::create_symlink(dir_ / "secret.txt", dir_ / "files/Resources/escape");
        fs::create_symlink(dir_ / "files/AssetBundleResources/bundle", dir_ / "files/Resources/inside");
        Write(dir_ / "server.json", R"({"version_sheet_id": "sheet-1", "version_sheet": [["Name","Version"],["App","1.4"]]})");
        StartServer(ServerConfig::Load(dir_));
    }
    void TearDown() override {
        LoopbackTest::TearDown();
        fs::remove_all(dir_);
    }
    static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    fs::path dir_;
};

TEST_F(HttpTest, ServesFilesBelowTheRoot) {
    const Reply video = Get(port_, "/Resources/Video/rain.mp4");
    EXPECT_EQ(video.Status, 200);
    EXPECT_EQ(video.Body, std::string("\0\0\0\x18" "ftypmp42", 12));
    EXPECT_NE(video.Headers.find("Content-Type: video/mp4"), std::string::npos);
    EXPECT_EQ(Get(port_, "/AssetBundleResources/bundle").Body, "bundle bytes");
    EXPECT_EQ(Get(port_, "/Resources/inside").Body, "bundle bytes") << "a link that stays inside is fine";
    EXPECT_EQ(Get(port_, "/Resources/Video%2Frain.mp4").Status, 200);
    const Reply head = Get(port_, "/AssetBundleResources/bundle", "HEAD");
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_NE(head.Headers.find("Content-Length: 12"), std::string::npos);
}

TEST_F(HttpTest, PathsThatLeaveTheRootOrDoNotExistAreRefused) {
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/Resources/missing.mp4", 404},
        {"/Resources/Video", 404},  // a folder is not a file
        {"/Resources/../../secret.txt", 403},
        {"/Resources/%2e%2e/%2e%2e/secret.txt", 403},
        {"/..%2fsecret.txt", 403},
        {"//etc/passwd", 403},
        {"/Resources/escape", 403},  // a link out of the root
        {"/Resources/a%00b", 400},
        {"/Resources/%zz", 400},
        {"/Resources\\..\\secret.txt", 403},
    };
    for (const auto& c : cases) {
        const Reply r = Get(port_, c.target);
        EXPECT_EQ(r.Status, c.status) << c.target;
        EXPECT_EQ(r.Body.find("outside the root"), std::string::npos) << c.target;
    }
    EXPECT_EQ(Get(port_, "/Resources/x", "POST").Status, 405);
}

TEST_F(HttpTest, TheGamesPageIsServedInBothLanguages) {
    for (const char* target : {"/site/", "/site/index.html", "/site/howto.html", "/site/en/",
                               "/site/en/howto.html"}) {
        SCOPED_TRACE(target);
        const Reply page = Get(port_, target);
        EXPECT_EQ(page.Status, 200);
        EXPECT_NE(page.Headers.find("text/html"), std::string::npos);
        EXPECT_NE(page.Body.find("<html lang="), std::string::npos);
    }
    EXPECT_NE(Get(port_, "/site/").Body.find("よみび"), std::string::npos);
    EXPECT_NE(Get(port_, "/site/en/").Body.find("What Yomibi is"), std::string::npos);
    EXPECT_NE(Get(port_, "/site/style.css").Headers.find("text/css"), std::string::npos);
    EXPECT_EQ(Get(port_, "/site/../server.json").Status, 403);
    EXPECT_EQ(Get(port_, "/site/nothing.html").Status, 404);
    EXPECT_EQ(Get(port_, "/sitemap").Status, 404) << "only the folder is the site";
}

TEST_F(HttpTest, VersionSheetIsQuotedCsvWithAHeader) {
    const Reply sheet = Get(port_, "/spreadsheets/d/sheet-1/gviz/tq?tqx=out:csv&sheet=Sheet1");
    EXPECT_EQ(sheet.Status, 200);
    EXPECT_EQ(sheet.Body, "\"Name\",\"Version\"\n\"App\",\"1.4\"\n");
    EXPECT_EQ(Get(port_, "/spreadsheets/d/other/gviz/tq").Status, 404);
    EXPECT_EQ(ToCsv({{"a \"b\"", ""}}), "\"a \"\"b\"\"\",\"\"\n");
}

TEST_F(HttpTest, AccessLogShowsThePathButNotTheQuery) {
    engine::LogCapture log;
    Get(port_, "/Resources/Video/rain.mp4?appid=secret-in-query");
    EXPECT_TRUE(log.Contains("/Resources/Video/rain.mp4"));
    EXPECT_FALSE(log.Contains("secret-in-query"));
}

TEST_F(HttpTest, PluggedHandlerComesFirstAndWebSocketsShareThePort) {
    Server server(ServerConfig::Load(dir_));
    server.SetHttpHandler([](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.Path != "/Resources/Video/rain.mp4") return std::nullopt;
        return HttpResponse{200, "text/plain", "plugged " + r.Query, std::nullopt};
    });
    const auto port = server.Start("127.0.0.1", 0);
    EXPECT_EQ(Get(port, "/Resources/Video/rain.mp4?x=1").Body, "plugged x=1");
    EXPECT_EQ(Get(port, "/AssetBundleResources/bundle").Body, "bundle bytes");
    Recorder seen;
    Client client(&seen);
    client.Connect("127.0.0.1", port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen.Connected && std::chrono::steady_clock::now() < end) client.Poll();
    EXPECT_TRUE(seen.Connected);
}

TEST(ServerConfigTest, BrokenConfigKeepsTheDefaults) {
    engine::Log::SetEcho(false);
    const fs::path dir = fs::temp_directory_path() / ("yomibi-config-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "server.json") << "{ not json";
    engine::LogCapture log;
    const ServerConfig config = ServerConfig::Load(dir);
    EXPECT_TRUE(log.Contains("using the defaults"));
    EXPECT_EQ(config.MaxFrameBytes, ServerConfig{}.MaxFrameBytes);
    EXPECT_EQ(config.FilesRoot, dir / "files");
    std::ofstream(dir / "server.json") << R"({"max_frame_bytes": "big", "max_kept_calls_per_room": 7})";
    const ServerConfig partly = ServerConfig::Load(dir);
    EXPECT_EQ(partly.MaxKeptCallsPerRoom, 7u);
    EXPECT_EQ(partly.MaxFrameBytes, ServerConfig{}.MaxFrameBytes);
    // -1 reads as an unsigned number of hours: the longest hold is kept to a second.
    std::ofstream(dir / "server.json") << R"({"flush_max_window_micros": -1})";
    EXPECT_EQ(ServerConfig::Load(dir).FlushMaxWindowMicros, 1'000'000u);
    std::ofstream(dir / "server.json") << R"({"flush_max_window_micros": 5000})";
    EXPECT_EQ(ServerConfig::Load(dir).FlushMaxWindowMicros, 5000u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace net::test
