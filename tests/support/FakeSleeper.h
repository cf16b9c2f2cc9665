#pragma once
// A virtual clock: Sleep advances it at once, so retry loops of minutes run in
// microseconds. Installs itself for its lifetime.

#include "platform/runtime/Clock.h"

#include <atomic>
#include <functional>
#include <mutex>

class TFakeSleeper : public TSleeper {
public:
    TFakeSleeper();
    ~TFakeSleeper() override;
    void Sleep(unsigned milliseconds) override;
    std::uint64_t TickCount() override { return FNow; }

    std::uint64_t Sleeps() const { return FSleeps; }
    std::uint64_t SleptMs() const { return FSlept; }
    // How often Sleep was called with this many milliseconds.
    std::uint64_t SleepsOf(unsigned milliseconds) const;
    void Reset();
    // Called on every sleep (from the sleeping thread), e.g. to change a device's state.
    std::function<void(unsigned)> OnSleep;
    // While frozen, time stands still: a sleep takes a real millisecond and moves nothing,
    // so a worker that waits for time keeps waiting, yet still sees its other conditions
    // (a stop). SleptFrozen tells that a sleep came since the clock froze.
    void Freeze(bool frozen) {
        FSleptFrozen = false;
        FFrozen = frozen;
    }
    bool SleptFrozen() const { return FSleptFrozen; }

private:
    std::atomic<std::uint64_t> FNow{1000000}, FSleeps{0}, FSlept{0};
    std::atomic<bool> FFrozen{false}, FSleptFrozen{false};
    mutable std::mutex FMutex;
    std::uint64_t FCounts[4] = {}; // 10, 100, 250, other
    TSleeper* FPrevious;
};

// Moves the virtual clock on by ms and serves events until the window timers (ClockTimer.h)
// have been served at the new time: a timer started here to fall due then fires after every
// timer due before it or with it. So a check that a timer has not fired yet, or no longer
// fires, sees the service's own decision. False when that did not come within the deadline.
bool SleepServed(unsigned ms);
