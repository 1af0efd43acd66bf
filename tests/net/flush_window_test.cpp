// The hold the server puts on a client's messages, by the IO thread's load: fed a clock and busy
// time step by step, without a real loop.
#include "net/server/flush_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace net::test {
namespace {

constexpr std::uint32_t kBase = 1000, kMax = 50000;

// A loop whose busy fraction in each sample comes from `busyOf(hold)`; time steps of one sample.
struct Loop {
    FlushWindow Window{kBase, kMax};
    double Now = 100, Busy = 0;
    void Run(double seconds, const std::function<double(std::uint32_t)>& busyOf,
             double step = FlushWindow::kSampleSeconds) {
        for (double end = Now + seconds; Now < end;) {
            Busy += busyOf(Window.Micros()) * step;
            Now += step;
            Window.Sample(Now, Busy);
        }
    }
};

// Frames cost most of the work: a load `offered` times what the loop can do at the base hold,
// of which 80 % is per frame and falls as the hold puts more messages in each.
std::function<double(std::uint32_t)> Offered(double offered) {
    return [offered](std::uint32_t hold) {
        return std::min(1.0, offered * (0.2 + 0.8 * kBase / hold));
    };
}

TEST(FlushWindowTest, StaysAtTheBaseWhileTheLoopHasSpareTime) {
    Loop loop;
    loop.Window.Sample(loop.Now, 0);
    for (double load : {0.0, 0.2, 0.44}) {
        loop.Run(2, Offered(load));
        EXPECT_EQ(loop.Window.Micros(), kBase) << "at " << load;
        EXPECT_FALSE(loop.Window.Grown());
    }
}

TEST(FlushWindowTest, GrowsUnderOverloadUntilTheLoopKeepsUpAndShrinksBackWhenLoadFalls) {
    Loop loop;
    loop.Window.Sample(loop.Now, 0);
    loop.Run(2, Offered(3));
    const std::uint32_t settled = loop.Window.Micros();
    EXPECT_GT(settled, 5 * kBase);
    EXPECT_LT(settled, kMax) << "three times the load fits well under the longest hold";
    // Settled: the loop has headroom, and the hold stays put instead of swinging to the ends.
    std::uint32_t low = settled, high = settled;
    for (int i = 0; i < 100; ++i) {
        loop.Run(FlushWindow::kSampleSeconds, Offered(3));
        low = std::min(low, loop.Window.Micros()), high = std::max(high, loop.Window.Micros());
        EXPECT_LE(Offered(3)(loop.Window.Micros()), FlushWindow::kGrowAbove + 0.05);
    }
    EXPECT_LT(high, 2 * low);

    loop.Run(0.5, Offered(0.3));
    EXPECT_EQ(loop.Window.Micros(), kBase) << "a light load relays at once again";
}

TEST(FlushWindowTest, TimeWaitingForACpuIsNeitherWorkNorRest) {
    // Each case: of every 10 ms, how long the loop runs and how long it waits for a CPU.
    struct Case {
        double Run, Wait;
        bool Grows;
    } cases[] = {
        {0.003, 0.004, false},  // works half the time it has: a shared core, keeping up
        {0.005, 0.005, true},   // never sleeps: falling behind, however little CPU it gets
        {0.009, 0.0, true},
        {0.004, 0.0, false},
    };
    for (const Case& c : cases) {
        FlushWindow window(kBase, kMax);
        double run = 0, wait = 0;
        for (int i = 0; i <= 50; ++i, run += c.Run, wait += c.Wait)
            window.Sample(i * 0.01, run, wait);
        EXPECT_EQ(window.Grown(), c.Grows) << "run " << c.Run << " wait " << c.Wait;
    }
}

TEST(FlushWindowTest, NeverGrowsPastItsBound) {
    Loop loop;
    loop.Window.Sample(loop.Now, 0);
    loop.Run(1, [](std::uint32_t) { return 1.0; });  // no hold relieves it
    EXPECT_EQ(loop.Window.Micros(), kMax);
    loop.Run(1, [](std::uint32_t) { return 1.0; });
    EXPECT_EQ(loop.Window.Micros(), kMax);

    FlushWindow fixed(kBase, kBase / 2);  // a bound under the base: no adapting
    double busy = 0;
    for (double now = 0; now < 1; now += 0.01) fixed.Sample(now, busy += 0.01);
    EXPECT_EQ(fixed.Micros(), kBase);
}

TEST(FlushWindowTest, AnIdleStretchBringsItBackAtOnce) {
    Loop loop;
    loop.Window.Sample(loop.Now, 0);
    loop.Run(1, [](std::uint32_t) { return 1.0; });
    ASSERT_EQ(loop.Window.Micros(), kMax);
    // The loop slept for a second: the next sample spans it.
    loop.Now += 1;
    loop.Run(FlushWindow::kSampleSeconds, Offered(0.1));
    EXPECT_EQ(loop.Window.Micros(), kBase);
}

TEST(FlushWindowTest, GrowsOnlyWhileWritingFramesIsMostOfTheWork) {
    // Each case: of every 10 ms the loop runs all of it, this much of it writing frames.
    struct Case {
        double Writing;
        bool Grows;
    } cases[] = {
        {0.003, false},  // busy reading a flood and refusing it: a hold would save little
        {0.005, false},
        {0.007, true},  // relaying is the work
        {0.010, true},
    };
    for (const Case& c : cases) {
        FlushWindow window(kBase, kMax);
        double run = 0, writing = 0;
        for (int i = 0; i <= 50; ++i, run += 0.01, writing += c.Writing)
            window.Sample(i * 0.01, run, 0, writing);
        EXPECT_EQ(window.Grown(), c.Grows) << "writing " << c.Writing;
    }
    // Grown while relaying, then busy with something else: the hold goes back to its base.
    FlushWindow window(kBase, kMax);
    double run = 0, writing = 0;
    for (int i = 0; i <= 20; ++i, run += 0.01, writing += 0.009)
        window.Sample(i * 0.01, run, 0, writing);
    ASSERT_TRUE(window.Grown());
    for (int i = 21; i <= 100; ++i, run += 0.01, writing += 0.002)
        window.Sample(i * 0.01, run, 0, writing);
    EXPECT_EQ(window.Micros(), kBase);
}

TEST(FlushWindowTest, IgnoresSamplesTooCloseAndAClockThatGoesBack) {
    FlushWindow window(kBase, kMax);
    window.Sample(10, 0);
    for (int i = 1; i <= 50; ++i)
        EXPECT_FALSE(window.Sample(10 + i * 0.0001, i * 0.0001)) << "under a sample apart";
    EXPECT_EQ(window.Micros(), kBase);
    // A clock or a busy count that went back restarts the sampling rather than reading as load.
    EXPECT_FALSE(window.Sample(5, 100));
    EXPECT_FALSE(window.Sample(5.02, 99));
    double busy = 99;
    for (double now = 5.03; now < 5.2; now += 0.01) window.Sample(now, busy += 0.01);
    EXPECT_GT(window.Micros(), kBase) << "fully busy from there on";
}

}  // namespace
}  // namespace net::test
