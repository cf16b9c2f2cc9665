#pragma once
// A virtual clock that only the test's own thread moves: its sleeps advance the clock,
// while a sleep of any other thread (a capture, a player's output) waits until the clock
// has reached its end. So every thread sees time pass at the pace the test sets, and a
// thread that waits for time can never run the clock ahead of the others. Installs
// itself for its lifetime.

#include "platform/runtime/Clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPacedClock : public TSleeper {
public:
    TPacedClock();
    ~TPacedClock() override;
    void Sleep(unsigned milliseconds) override;
    std::uint64_t TickCount() override { return FNow; }

private:
    std::atomic<std::uint64_t> FNow{1000000};
    std::thread::id FDriver;
    std::mutex FMutex;
    std::condition_variable FMoved;
    TSleeper* FPrevious;
};
