// The blink of the three ">>>" links after a Find: Timer1 ticks every 400 ms; the links hide on
// odd ticks and show on even ones, and the seventh tick stops the timer with them shown.
#pragma once

inline constexpr int BlinkIntervalMs = 400;
inline constexpr int BlinkLastTick = 7;

struct BlinkStep {
    int Ticks = 0;            // BlinkTicks after this tick
    bool TimerOn = true;      // false once the timer is to stop
    bool ChangeLinks = true;  // false: the links stay as they are
    bool LinksVisible = true; // when ChangeLinks
};

constexpr BlinkStep NextBlinkStep(int blinkTicks)
{
    const int ticks = blinkTicks + 1;
    if (ticks == BlinkLastTick)
        return {ticks, false, false, true};
    return {ticks, true, true, ticks % 2 == 0};
}
