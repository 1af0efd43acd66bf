// Routines, tasks, tweens and delayed calls, driven by fixed frame steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/task.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// 50 frames make one second, which is where the frame counts in these tests come from.
constexpr float kDt = 0.02f;

class Host : public Component {};

struct Fixture : ::testing::Test {
    World world;
    Host* host = world.CreateGameObject("host")->AddComponent<Host>();
    // Returns how many frames it took, counting from 1, or -1 when the limit is reached. The
    // condition is tested after each frame, so at least one frame runs.
    int FramesUntil(const std::function<bool()>& done, int limit = 10000) {
        for (int i = 1; i <= limit; ++i) {
            world.Frame(kDt);
            if (done()) return i;
        }
        return -1;
    }
};

using Routines = Fixture;

TEST_F(Routines, WaitsForGameTimeAndRealTime) {
    world.time().timeScale = 0.5f;
    bool gameDone = false, realDone = false;
    // State is passed as a parameter rather than captured: a coroutine keeps its parameters in its
    // own frame, but captures live in the lambda object, a temporary that is gone once this
    // statement ends.
    host->StartCoroutine([](bool& done) -> Routine {
        co_await WaitForSeconds(1.0f);
        done = true;
    }(gameDone));
    host->StartCoroutine([](bool& done) -> Routine {
        co_await WaitForSecondsRealtime(1.0f);
        done = true;
    }(realDone));
    EXPECT_EQ(FramesUntil([&] { return realDone; }), 50);
    EXPECT_FALSE(gameDone);
    // At half scale 1 s of game time takes 2 s of frames, 100 in all; 50 have already run.
    EXPECT_EQ(FramesUntil([&] { return gameDone; }), 50);
}

TEST_F(Routines, FramesConditionsAndChildren) {
    std::vector<std::string> steps;
    bool gate = false;
    auto child = [](std::vector<std::string>& s) -> Routine {
        s.push_back("child");
        co_await NextFrame();
        s.push_back("child done");
    };
    // The child lambda is taken by value, so the parent's coroutine frame holds its own copy.
    host->StartCoroutine([](std::vector<std::string>& s, bool& g, auto child) -> Routine {
        s.push_back("start");
        co_await WaitFrames(2);
        s.push_back("two frames");
        co_await WaitUntil([&g] { return g; });
        s.push_back("gate");
        co_await child(s);
        s.push_back("after child");
    }(steps, gate, child));
    // A routine runs up to its first wait inside StartCoroutine, before any frame.
    EXPECT_EQ(steps, (std::vector<std::string>{"start"}));
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(steps.back(), "two frames");
    world.Frame(kDt);
    EXPECT_EQ(steps.back(), "two frames");
    gate = true;
    world.Frame(kDt);
    // One frame sees the gate open, records "gate" and also starts the child up to its first wait.
    EXPECT_EQ(steps.back(), "child");
    world.Frame(kDt);
    world.Frame(kDt);  // the parent goes on in the frame after its child ends
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "two frames", "gate", "child", "child done",
                                               "after child"}));
}

TEST_F(Routines, EndWithTheirComponentAndCanBeStopped) {
    int ticks = 0;
    auto forever = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await NextFrame();
        }
    };
    RoutineHandle h = host->StartCoroutine(forever(ticks));
    world.Frame(kDt);
    EXPECT_TRUE(h.IsRunning());
    // Stopping acts from outside at the wait where the routine is suspended; its endless loop
    // never has to end by itself.
    host->StopCoroutine(h);
    const int stoppedAt = ticks;
    world.Frame(kDt);
    EXPECT_EQ(ticks, stoppedAt);
    EXPECT_FALSE(h.IsRunning());

    host->StartCoroutine(forever(ticks));
    world.Destroy(host->gameObject());
    world.Frame(kDt);
    // Read after the frame that carries out the destruction, so a last tick within that frame does
    // not matter.
    const int goneAt = ticks;
    world.Frame(kDt);
    EXPECT_EQ(ticks, goneAt);
    // Covers both routines, the stopped one and the one whose object was destroyed.
    EXPECT_EQ(world.RoutineCount(), 0);
}

TEST_F(Routines, EndOfFrameWaitResumesAfterTheFrameIsDrawn) {
    std::vector<std::string> order;
    // This hook marks the drawing of the frame; the waiting routine has to come after it.
    world.AddHook(Phase::EndOfFrameRendering, [&](float) { order.push_back("rendered"); });
    host->StartCoroutine([](std::vector<std::string>& o) -> Routine {
        co_await WaitForEndOfFrame();
        o.push_back("end of frame");
    }(order));
    world.Frame(kDt);
    EXPECT_EQ(order, (std::vector<std::string>{"rendered", "end of frame"}));
}

TEST_F(Routines, TasksAwaitResultsOnTheMainThread) {
    TaskSource<int> source;
    int got = 0;
    host->StartCoroutine(
        [](Task<int> t, int& out) -> Routine { out = co_await t; }(source.GetTask(), got));
    world.Frame(kDt);
    EXPECT_EQ(got, 0);
    // Setting the result only marks the task as done; the waiting routine goes on in the next
    // frame.
    source.SetResult(42);
    world.Frame(kDt);
    EXPECT_EQ(got, 42);

    // A task can await another task: with 21 as input, the outer one ends with 42.
    auto doubled = [](Task<int> t) -> Task<int> { co_return 2 * co_await t; };
    TaskSource<int> later;
    Task<int> d = doubled(later.GetTask());
    EXPECT_FALSE(d.IsDone());
    later.SetResult(21);
    world.Frame(kDt);  // awaiting code resumes in the frame loop
    EXPECT_TRUE(d.IsDone());
    EXPECT_EQ(d.Result(), 42);
}

using Tweens = Fixture;

TEST_F(Tweens, ValuesMoveAlongTheirCurveAndComplete) {
    float value = 0;
    bool completed = false;
    // The tween reads its start value through the getter and writes each step through the setter:
    // from 0 to 10 in one second.
    auto h = world.Tweens()
                 .To([&] { return value; }, [&](float v) { value = v; }, 10, 1.0f)
                 .SetEase(Ease::Linear)
                 .OnComplete([&] { completed = true; });
    for (int i = 0; i < 25; ++i) world.Frame(kDt);
    // 25 frames are half the duration, and the ease is linear, so the value is half way.
    EXPECT_NEAR(value, 5, 1e-3);
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_EQ(FramesUntil([&] { return completed; }), 25);
    EXPECT_FLOAT_EQ(value, 10);
    // After completion the handle is still valid to ask but reports an inactive tween.
    EXPECT_FALSE(h.IsActive());
}

TEST_F(Tweens, PauseKillLinkAndRealTime) {
    // One variable for each way to interrupt a tween: a is paused and resumed, b is killed, and c
    // is linked to an object that gets destroyed.
    float a = 0, b = 0, c = 0;
    auto ha = world.Tweens()
                  .To([&] { return a; }, [&](float v) { a = v; }, 1, 1.0f)
                  .SetEase(Ease::Linear);
    auto hb = world.Tweens().To([&] { return b; }, [&](float v) { b = v; }, 1, 1.0f);
    GameObject* owner = world.CreateGameObject("owner");
    auto hc = world.Tweens().To([&] { return c; }, [&](float v) { c = v; }, 1, 1.0f).SetLink(owner);
    world.Frame(kDt);
    ha.Pause();
    const float paused = a;
    world.Frame(kDt);
    EXPECT_FLOAT_EQ(a, paused);
    ha.Play();
    hb.Kill();
    const float killed = b;
    world.Destroy(owner);
    world.Frame(kDt);
    EXPECT_GT(a, paused);
    EXPECT_FLOAT_EQ(b, killed);
    // The owner goes at the end of the previous frame, so its linked tween gets one more frame to
    // notice.
    world.Frame(kDt);
    EXPECT_FALSE(hc.IsActive());

    world.time().timeScale = 0.3f;
    float r = 0;
    bool called = false;
    // SetUpdate(true) puts the tween on real time. In the 50 frames below only 0.3 s of game time
    // passes, yet it has to reach 1.
    world.Tweens().To([&] { return r; }, [&](float v) { r = v; }, 1, 1.0f).SetUpdate(true);
    world.Tweens().DelayedCall(1.0f, [&] { called = true; });  // real time by default
    EXPECT_EQ(FramesUntil([&] { return called; }), 50);
    EXPECT_FLOAT_EQ(r, 1);
}

TEST(Easing, StandardCurves) {
    // 1 - (1 - 0.5)³ = 0.875. The quadratic pair is 0.5² = 0.25 and its mirror image, 0.75.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutCubic, 0.5f), 0.875f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic,
                   Ease::InCubic}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6);
    }
}

}  // namespace
}  // namespace engine
