// Keeps the message pump of a scan cheap: the scans ask for a pump at every cluster, far more
// often than a window needs to repaint or notice a click, so pumps that come sooner than a few
// milliseconds after the last one are skipped.
#pragma once

#include <chrono>

class PumpThrottle {
public:
    using Clock = std::chrono::steady_clock;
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
