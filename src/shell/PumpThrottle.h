// Keeps the message pump of a scan cheap: the scans ask for a pump at every cluster, far more
// often than a window needs to repaint or notice a click, so pumps that come sooner than a few
// milliseconds after the last one are skipped.
#pragma once

#include <chrono>
#include <ctime>

// The monotonic clock as the kernel last ticked it: read from memory without asking the
// hardware, cheap enough to read at every cluster. Its steps (a few ms) suit the throttle.
struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CoarseClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

class PumpThrottle {
public:
    using Clock = CoarseClock;
    static constexpr auto MinimumGap = std::chrono::milliseconds(4);

    // True when a pump is due at now, and then counts it as done.
    bool Due(Clock::time_point now)
    {
        if (started_ && now - last_ < MinimumGap)
            return false;
        started_ = true;
        last_ = now;
        return true;
    }

    // The next request pumps whatever the time: a scan starting, or just ended.
    void Reset() { started_ = false; }

private:
    bool started_ = false;
    Clock::time_point last_{};
};
