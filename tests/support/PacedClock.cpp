#include "support/PacedClock.h"

#include <chrono>

TPacedClock::TPacedClock() : FDriver(std::this_thread::get_id()), FPrevious(&Sleeper()) {
    SetSleeper(this);
}

TPacedClock::~TPacedClock() {
    SetSleeper(FPrevious);
}

void TPacedClock::Sleep(unsigned milliseconds) {
    if (std::this_thread::get_id() == FDriver) {
        {
            std::lock_guard lock(FMutex);
            FNow += milliseconds;
        }
        FMoved.notify_all();
        return;
    }
    // A short real wait at most: the sleeper's caller checks its other conditions (a stop)
    // between its sleeps, and the test's thread may itself be waiting for it.
    const std::uint64_t until = FNow + milliseconds;
    std::unique_lock lock(FMutex);
    FMoved.wait_for(lock, std::chrono::milliseconds(20), [&] { return FNow >= until; });
}
