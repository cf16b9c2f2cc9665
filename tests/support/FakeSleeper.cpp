/*
 * Stands in for the program's sleeper while a TFakeSleeper lives, then puts back the one it found.
 * A sleep moves the clock and the counters first and calls OnSleep last, so the callback already
 * sees the new time. SleepServed starts a timer, sleeps for the same span and serves events until
 * that timer has fired.
 */
#include "support/FakeSleeper.h"

#include "platform/runtime/ClockTimer.h"
#include "support/Gui.h"

#include <chrono>
#include <thread>

namespace {
int Slot(unsigned ms) {
    return ms == 10 ? 0 : ms == 100 ? 1 : ms == 250 ? 2 : 3;
}
} // namespace

TFakeSleeper::TFakeSleeper() : FPrevious(&Sleeper()) {
    SetSleeper(this);
}

TFakeSleeper::~TFakeSleeper() {
    SetSleeper(FPrevious);
}

void TFakeSleeper::Sleep(unsigned milliseconds) {
    if (FFrozen) {
        FSleptFrozen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    FNow += milliseconds;
    ++FSleeps;
    FSlept += milliseconds;
    {
        std::lock_guard lock(FMutex);
        ++FCounts[Slot(milliseconds)];
    }
    // The lock is released by now, so the callback may itself call SleepsOf or Reset, which take
    // the same mutex.
    if (OnSleep)
        OnSleep(milliseconds);
}

std::uint64_t TFakeSleeper::SleepsOf(unsigned milliseconds) const {
    std::lock_guard lock(FMutex);
    // The last slot mixes all other lengths, so none of them has a count of its own.
    return Slot(milliseconds) == 3 ? 0 : FCounts[Slot(milliseconds)];
}

void TFakeSleeper::Reset() {
    FSleeps = 0;
    FSlept = 0;
    std::lock_guard lock(FMutex);
    for (auto& c : FCounts)
        c = 0;
}

bool SleepServed(unsigned ms) {
    TClockTimer mark;
    mark.setInterval(int(ms));
    bool served = false;
    QObject::connect(&mark, &TClockTimer::timeout, [&] {
        served = true;
        mark.stop();
    });
    mark.start();
    Sleep(ms);
    return WaitUntil([&] { return served; });
}
