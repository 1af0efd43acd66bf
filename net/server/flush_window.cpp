#include "net/server/flush_window.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace net {

FlushWindow::FlushWindow(std::uint32_t baseMicros, std::uint32_t maxMicros)
    : base_(baseMicros), max_(std::max(baseMicros, maxMicros)), micros_(baseMicros) {}

bool FlushWindow::Sample(double now, double runSeconds, double waitSeconds, double writeSeconds) {
    if (lastNow_ < 0 || now < lastNow_ || runSeconds < lastRun_ || waitSeconds < lastWait_ ||
        (writeSeconds >= 0 && writeSeconds < lastWrite_)) {
        lastNow_ = now, lastRun_ = runSeconds, lastWait_ = waitSeconds, lastWrite_ = writeSeconds;
        return false;
    }
    const double elapsed = now - lastNow_;
    if (elapsed < kSampleSeconds) return false;
    const double ran = runSeconds - lastRun_, usable = elapsed - (waitSeconds - lastWait_);
    const double fraction = usable <= ran ? 1.0 : std::clamp(ran / usable, 0.0, 1.0);
    const double writing = writeSeconds < 0 || ran <= 0
                               ? 1.0
                               : std::clamp((writeSeconds - lastWrite_) / ran, 0.0, 1.0);
    lastNow_ = now, lastRun_ = runSeconds, lastWait_ = waitSeconds, lastWrite_ = writeSeconds;
    // A long sample (the loop was idle in between) outweighs what came before.
    const double weight = 1 - std::exp(-elapsed / kSmoothingSeconds);
    busy_ += (fraction - busy_) * weight;
    writeShare_ += (writing - writeShare_) * weight;

    // Both the last sample and the smoothed figure must agree: one sample alone is noisy, the
    // smoothed figure alone lags and would overshoot.
    const std::uint32_t before = micros_;
    if (std::min(fraction, busy_) > kGrowAbove &&
        std::min(writing, writeShare_) >= kGrowWriteShare) {
        // At least a microsecond a step, so that a tiny base grows too.
        micros_ = static_cast<std::uint32_t>(
            std::min<double>(max_, std::max(micros_ * kGrowFactor, micros_ + 1.0)));
    } else if (std::max(fraction, busy_) < kShrinkBelow ||
               std::max(writing, writeShare_) < kShrinkWriteShare) {
        // One step per sample period elapsed: after an idle stretch it is back at the base.
        const double steps = elapsed / kSampleSeconds;
        micros_ = static_cast<std::uint32_t>(
            std::max<double>(base_, micros_ / std::pow(kGrowFactor, steps)));
    }
    return micros_ != before;
}

}  // namespace net

namespace net {

ThreadBusyClock::ThreadBusyClock()
    : fd_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

ThreadBusyClock::~ThreadBusyClock() {
    if (fd_ >= 0) close(fd_);
}

ThreadBusyClock::Times ThreadBusyClock::Read() const {
    // "<ns on a CPU> <ns waiting for one> <time slices>"
    if (fd_ >= 0) {
        char text[96];
        const ssize_t n = pread(fd_, text, sizeof text - 1, 0);
        if (n > 0) {
            text[n] = '\0';
            char* end = nullptr;
            const unsigned long long run = std::strtoull(text, &end, 10);
            const unsigned long long wait = std::strtoull(end, nullptr, 10);
            return {static_cast<double>(run) / 1e9, static_cast<double>(wait) / 1e9};
        }
    }
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return {static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9, 0};
}

}  // namespace net
