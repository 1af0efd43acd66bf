// Awaiting a web request from routines and tasks inside a running world.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/world.h"
#include "engine/platform/web_request.h"
#include "http_test_server.h"

namespace engine {
namespace {

// The -1 values mean "not finished yet"; the test's loop runs until both are replaced.
class Fetcher : public Component {
public:
    WebClient* client = nullptr;
    std::string url;
    std::string routineText;
    long taskCode = -1;
    int64_t resumedFrame = -1;

    Routine FetchRoutine() {
        // The routine is suspended here until the request ends, and the await hands back the
        // finished request.
        auto done = co_await client->Get(url);
        routineText = done->Text();
        resumedFrame = CurrentFrame();
    }
    Task<long> FetchTask() {
        // Held in a local so the response code can still be read after the await. The longer path
        // has no route, so the server answers 404.
        auto request = client->Get(url + "-missing");
        co_await request->AsTask();
        co_return request->ResponseCode();
    }
    Routine UseTask() { taskCode = co_await FetchTask(); }
};

TEST(WebAwaitTest, RoutinesAndTasksResumeOnTheFrameLoop) {
    Log::SetEcho(false);
    testing_http::Server server;
    server.Route("/sheet", testing_http::Answer{200, "OK", "\"a\",\"1.3\"", {}});
    World world;
    WebClient client;
    // Requests make progress only when polled, so this hook ties their completion to World::Frame.
    world.AddHook(Phase::FrameStart, [&](float) { client.Poll(); });
    auto* fetcher = world.CreateGameObject("fetcher")->AddComponent<Fetcher>();
    // Client and address are set before the routines start, since both routines use them.
    fetcher->client = &client;
    fetcher->url = server.Url("/sheet");
    fetcher->StartCoroutine(fetcher->FetchRoutine());
    fetcher->StartCoroutine(fetcher->UseTask());
    // At least 1 ms passes per frame, so the server thread has five seconds or more before the
    // checks below fail.
    for (int i = 0; i < 5000 && (fetcher->resumedFrame < 0 || fetcher->taskCode < 0); ++i) {
        world.Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(fetcher->routineText, "\"a\",\"1.3\"");
    EXPECT_GT(fetcher->resumedFrame, 0);
    EXPECT_EQ(fetcher->taskCode, 404);
}

}  // namespace
}  // namespace engine
