/*
 * Runs a WebClient against the local test server and checks results, progress, callbacks,
 * aborting, downloads, the size limit and the masking of secrets. A request moves forward only
 * while the client is polled, so the tests start one and then poll through PollUntil() or
 * Finish(). Where timing matters, the server holds back part of a body, which keeps the transfer
 * in a known state until Release().
 */
#include "engine/platform/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/secrets.h"
#include "http_test_server.h"
#include "temp_folder.h"

namespace engine {
namespace {

using testing_http::Answer;

// Polls like the frame loop would, until the condition holds or 5 s pass.
bool PollUntil(WebClient& client, const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A timeout is recorded as a failure but the request is still returned, so the caller's own checks
// run and show its state.
WebRequestPtr Finish(WebClient& client, WebRequestPtr request) {
    EXPECT_TRUE(PollUntil(client, [&] { return request->IsDone(); })) << request->Url();
    return request;
}

// Each test gets a new server, client and folder. Members are destroyed in reverse order, so the
// client goes while the server is still running.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        server.Route("/hello", Answer{200, "OK", "hello world", {"Content-Type: text/plain"}});
        // The "/moved" case expects 200 and the "/hello" body, so the client has to follow the
        // redirect, here a relative one.
        server.Route("/moved", Answer{302, "Found", "", {"Location: /hello"}});
        server.Route("/denied", Answer{401, "Unauthorized", "{\"cod\":401}", {}});
    }
    testing_http::Server server;
    WebClient client;
    TempFolder temp;
};

// An HTTP error still delivers its code and body, while a failure without any answer has code 0
// and no body.
TEST_F(WebRequestTest, ResultsByAnswer) {
    struct Case {
        std::string url;
        WebRequestResult result;
        long code;
        std::string error;  // expected start of the error text
        std::string body;
    };
    std::string refused = "http://127.0.0.1:" + std::to_string(testing_http::UnusedPort()) + "/x";
    const Case cases[] = {
        {server.Url("/hello"), WebRequestResult::Success, 200, "", "hello world"},
        {server.Url("/moved"), WebRequestResult::Success, 200, "", "hello world"},
        {server.Url("/nothing"), WebRequestResult::ProtocolError, 404, "HTTP/1.1 404 Not Found",
         "no such path"},
        {server.Url("/denied?id=1&appid=x"), WebRequestResult::ProtocolError, 401,
         "HTTP/1.1 401 Unauthorized", "{\"cod\":401}"},
        {refused, WebRequestResult::ConnectionError, 0, "Failed to connect", ""},
        {"file:///etc/hostname", WebRequestResult::ConnectionError, 0, "", ""},
        {"not a url", WebRequestResult::ConnectionError, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto request = Finish(client, client.Get(c.url));
        EXPECT_EQ(request->Result(), c.result) << c.url << ": " << request->Error();
        EXPECT_EQ(request->ResponseCode(), c.code) << c.url;
        EXPECT_EQ(request->Text(), c.body) << c.url;
        EXPECT_EQ(request->Succeeded(), c.result == WebRequestResult::Success) << c.url;
        // rfind(text, 0) == 0 means "starts with". An empty expected text matches any error, for
        // the cases whose wording is not pinned down.
        if (c.result == WebRequestResult::Success)
            EXPECT_EQ(request->Error(), "");
        else
            EXPECT_EQ(request->Error().rfind(c.error, 0), 0u) << c.url << ": " << request->Error();
        // Needed because that empty prefix would also match a missing error text.
        if (c.result != WebRequestResult::Success) {
            EXPECT_FALSE(request->Error().empty()) << c.url;
        }
    }
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(WebRequestTest, ProgressWhileTheBodyArrives) {
    Answer slow{200, "OK", std::string(200000, 'x'), {}};
    slow.holdAfter = 50000;
    server.Route("/slow", slow);
    auto request = client.Get(server.Url("/slow"));
    // The server stops after exactly 50000 bytes, so the count reaches this value and stays there.
    ASSERT_TRUE(PollUntil(client, [&] { return request->DownloadedBytes() == 50000; }));
    EXPECT_FALSE(request->IsDone());
    // 50000 of the announced 200000 bytes is a quarter.
    EXPECT_NEAR(request->DownloadProgress(), 0.25f, 1e-6);
    // Without this the server would keep waiting and Finish() would run into its time limit.
    server.Release();
    Finish(client, request);
    EXPECT_TRUE(request->Succeeded());
    EXPECT_EQ(request->Text().size(), 200000u);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, CompletionsFireInsidePollAndMayStartRequests) {
    auto first = client.Get(server.Url("/hello"));
    // Declared outside the callback so the new request outlives it; it stays null until the
    // callback has run.
    WebRequestPtr second;
    int calls = 0;
    first->OnCompleted([&](WebRequest& done) {
        ++calls;
        EXPECT_TRUE(done.Succeeded());
        second = client.Get(server.Url("/nothing"));
    });
    Finish(client, first);
    ASSERT_TRUE(PollUntil(client, [&] { return second && second->IsDone(); }));
    // Still one after the extra polling for the second request: a completion fires once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second->ResponseCode(), 404);
    // Registered after completion: runs at once.
    first->OnCompleted([&](WebRequest&) { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST_F(WebRequestTest, AbortAndClientShutdownEndPendingRequests) {
    Answer slow{200, "OK", std::string(1000, 'x'), {}};
    slow.holdAfter = 10;
    server.Route("/slow", slow);
    auto aborted = client.Get(server.Url("/slow"));
    bool fired = false;
    aborted->OnCompleted([&](WebRequest& r) { fired = true; });
    // Waiting for the first 10 bytes makes sure the abort hits a transfer that is under way.
    ASSERT_TRUE(PollUntil(client, [&] { return aborted->DownloadedBytes() == 10; }));
    aborted->Abort();
    EXPECT_EQ(aborted->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(aborted->Error(), "Request aborted");
    // The result is readable right after Abort(), but the callback is only required to have run
    // once the client has been polled.
    client.Poll();
    EXPECT_TRUE(fired);
    // The server's only thread is still waiting inside the held answer; this lets it go on.
    server.Release();

    WebRequestPtr orphan;
    bool orphanFired = false;
    {
        // This client is never polled. Leaving the block destroys it with its request pending, and
        // that alone must end the request with an error and run the callback.
        WebClient shortLived;
        orphan = shortLived.Get(server.Url("/hello"));
        orphan->OnCompleted([&](WebRequest&) { orphanFired = true; });
    }
    EXPECT_TRUE(orphanFired);
    EXPECT_EQ(orphan->Result(), WebRequestResult::ConnectionError);
}

TEST_F(WebRequestTest, DownloadLandsWholeOrNotAtAll) {
    // The "clips" folder does not exist yet, so the download has to create it.
    auto target = temp.Path() / "clips" / "clip.mp4";
    auto ok = Finish(client, client.Download(server.Url("/hello"), target));
    ASSERT_TRUE(ok->Succeeded()) << ok->Error();
    // A download's body goes to the file, so the text stays empty.
    EXPECT_EQ(ok->Text(), "");
    EXPECT_EQ(ReadAll(target), "hello world");

    auto missing = Finish(client, client.Download(server.Url("/nothing"), target));
    EXPECT_EQ(missing->ResponseCode(), 404);
    // The body of an error answer is kept as text instead, and the file from the earlier download
    // keeps its content.
    EXPECT_EQ(missing->Text(), "no such path");
    EXPECT_EQ(ReadAll(target), "hello world");

    Answer cut{200, "OK", "partial", {}};
    // Only 7 of 1007 announced bytes arrive, so the transfer counts as broken although the status
    // was 200.
    cut.lieAboutLength = true;
    server.Route("/cut", cut);
    auto broken = Finish(client, client.Download(server.Url("/cut"), temp.Path() / "cut.mp4"));
    EXPECT_EQ(broken->Result(), WebRequestResult::ConnectionError) << broken->Error();
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "cut.mp4"));
    // Hidden files are listed too, so a partial download left under another name would show up
    // here.
    EXPECT_EQ(FileNames(temp.Path()), (std::vector<std::string>{"clips"}));
    EXPECT_EQ(FileNames(temp.Path() / "clips"), (std::vector<std::string>{"clip.mp4"}));
}

// The body of 5000 bytes exceeds the limit of 1000, which is reported as a data error although the
// server answered 200.
TEST_F(WebRequestTest, OversizedBodyIsRefused) {
    server.Route("/big", Answer{200, "OK", std::string(5000, 'b'), {}});
    WebRequestOptions options;
    options.maxBodyBytes = 1000;
    auto request = Finish(client, client.Get(server.Url("/big"), options));
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    EXPECT_FALSE(request->Succeeded());
}

TEST_F(WebRequestTest, ErrorTextsNeverHoldASecret) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    // The key has to be registered before the request so that it is known when the error text is
    // made.
    Secrets::Add(key);
    // libcurl echoes an unknown scheme in its error text.
    auto request = Finish(client, client.Get(key + "://127.0.0.1/data/2.5/weather/?appid=" + key));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->Error().find(key), std::string::npos) << request->Error();
    // The mask must be present as well, because an error that never quoted the address would pass
    // the check above without proving anything.
    EXPECT_NE(request->Error().find("***"), std::string::npos) << request->Error();
    // The list of secrets is not part of the fixture, so it is emptied here to keep this key out
    // of later tests.
    Secrets::Clear();
}

}  // namespace
}  // namespace engine
