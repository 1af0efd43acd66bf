#pragma once
// How long the server may hold a client's messages to coalesce them into one frame, by how busy
// its IO thread is. A frame written costs the kernel far more than a message in it: with clients
// out of step, relaying at once costs a frame per message, and past some load the loop falls
// behind and its growing queue, not the hold, decides the latency. So while the loop is busy the
// hold grows, putting more messages in each frame, and while it is idle it shrinks back. The
// hold grows only while writing frames is most of the loop's work, and shrinks while it is a
// small part: a loop kept busy by something else (reading a flood, refusing requests,
// handshakes) saves little by holding, and everyone's messages would only wait longer.

#include <cstdint>

namespace net {

class FlushWindow {
public:
    static constexpr double kSampleSeconds = 0.01;  // samples closer together are ignored
    static constexpr double kSmoothingSeconds = 0.03;
    // Busy fractions above which the hold grows, and below which it shrinks. The hold settles
    // where the loop is busy about three quarters of the time it could run: settled lower, a
    // loop with spare time still holds clients out of step for long (their latency is the hold;
    // the loop's own queue adds little until it is nearly full); higher, it has too little left
    // for a stall to drain.
    static constexpr double kGrowAbove = 0.85, kShrinkBelow = 0.65;
    static constexpr double kGrowFactor = 1.25;  // per sample
    // Shares of the loop's running time spent writing frames: at or above the first the hold may
    // grow, below the second it shrinks however busy the loop is.
    static constexpr double kGrowWriteShare = 0.6, kShrinkWriteShare = 0.4;

    // Holds from baseMicros up to maxMicros; a max at or below the base keeps the base.
    FlushWindow(std::uint32_t baseMicros, std::uint32_t maxMicros);

    // The loop's clock, the time its thread has run so far, and the time it has waited for a
    // CPU while ready to run (all seconds). The busy fraction is the running time of the time
    // the thread had a CPU or slept: on a core shared with other work, a loop that keeps up
    // still reads as idle in part, and one that falls behind reads as fully busy.
    // `writeSeconds`: the time spent writing frames so far, or less than 0 when not known (then
    // all of the work counts as writing). Returns true when the hold changed.
    bool Sample(double now, double runSeconds, double waitSeconds = 0, double writeSeconds = -1);

    // The hold for a client whose first message waits now.
    std::uint32_t Micros() const { return micros_; }
    bool Grown() const { return micros_ > base_; }
    // The smoothed busy fraction of the samples so far.
    double Busy() const { return busy_; }
    // The smoothed share of the running time spent writing frames.
    double WriteShare() const { return writeShare_; }

private:
    std::uint32_t base_, max_, micros_;
    double busy_ = 0, writeShare_ = 1;
    double lastNow_ = -1, lastRun_ = 0, lastWait_ = 0, lastWrite_ = 0;
};

}  // namespace net

namespace net {

// How long the calling thread has run on a CPU, and how long it has waited for one while ready
// to run. Without the kernel's scheduler counts, the CPU time and no wait. Create and read it
// on the thread it measures.
class ThreadBusyClock {
public:
    ThreadBusyClock();
    ~ThreadBusyClock();
    ThreadBusyClock(const ThreadBusyClock&) = delete;
    ThreadBusyClock& operator=(const ThreadBusyClock&) = delete;
    struct Times {
        double Run = 0, Wait = 0;  // seconds
    };
    Times Read() const;

private:
    int fd_ = -1;
};

}  // namespace net
