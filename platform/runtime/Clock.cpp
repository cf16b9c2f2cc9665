/*
 * Passes sleeping and time queries to the installed sleeper, or to the real one while the atomic
 * pointer is null.
 */
#include "platform/runtime/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class TRealSleeper : public TSleeper {
public:
    void Sleep(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    std::uint64_t TickCount() override {
        using namespace std::chrono;
        // The steady clock ignores changes to the system time, so differences between ticks stay
        // meaningful.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

TRealSleeper gReal;
std::atomic<TSleeper*> gSleeper{nullptr};

} // namespace

TSleeper& Sleeper() {
    TSleeper* s = gSleeper.load();
    return s ? *s : gReal;
}

// The sleeper must outlive its installation.
void SetSleeper(TSleeper* sleeper) {
    gSleeper = sleeper;
}

bool RealClock() {
    return &Sleeper() == &gReal;
}

void Sleep(unsigned milliseconds) {
    Sleeper().Sleep(milliseconds);
}

std::uint64_t GetTickCount64() {
    return Sleeper().TickCount();
}
