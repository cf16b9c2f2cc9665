#include "support/PacedClock.h"

#include <algorithm>
#include <chrono>

TPacedClock::TPacedClock() : FDriver(std::this_thread::get_id()), FPrevious(&Sleeper()) {
    SetSleeper(this);
}

TPacedClock::~TPacedClock() {
    SetSleeper(FPrevious);
}

void TPacedClock::Hold() {
    std::lock_guard lock(FMutex);
    FLastMove = std::chrono::steady_clock::now();
}

void TPacedClock::Sleep(unsigned milliseconds) {
    if (std::this_thread::get_id() == FDriver) {
        {
            std::lock_guard lock(FMutex);
            FNow += milliseconds;
            FLastMove = std::chrono::steady_clock::now();
        }
        FMoved.notify_all();
        return;
    }
    // A short real wait at most: the sleeper's caller checks its other conditions (a stop)
    // between its sleeps, and the test's thread may itself be waiting for it.
    const std::uint64_t until = FNow + milliseconds;
    std::unique_lock lock(FMutex);
    if (FMoved.wait_for(lock, std::chrono::milliseconds(20), [&] { return FNow >= until; }))
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastMove < std::chrono::milliseconds(250))
        return;
    FNow = std::max<std::uint64_t>(FNow, until);
    FLastMove = now;
    lock.unlock();
    FMoved.notify_all();
}
