#pragma once
// A virtual clock that only the test's own thread moves: its sleeps advance the clock,
// while a sleep of any other thread (a capture, a player's output) waits until the clock
// has reached its end. So every thread sees time pass at the pace the test sets, and a
// thread that waits for time can never run the clock ahead of the others. Installs
// itself for its lifetime.
//
// One exception keeps the two sides from waiting on each other for good: when the test's
// thread itself waits for a worker that waits for time (a call into a DVD engine whose
// output is full), it cannot move the clock. So once the clock has stood still for a
// quarter of a real second, a sleeping worker moves it by its own sleep, one step per
// quarter second, until the test's thread moves it again. A test's thread that keeps the clock
// standing on purpose while it serves events (a player or a capture has to catch up first)
// says so with Hold, which workers then do not take for being held up.

#include "platform/runtime/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPacedClock : public TSleeper {
public:
    TPacedClock();
    ~TPacedClock() override;
    void Sleep(unsigned milliseconds) override;
    std::uint64_t TickCount() override { return FNow; }
    // The test's thread keeps the clock where it stands for now (call again at each turn).
    void Hold();

private:
    std::atomic<std::uint64_t> FNow{1000000};
    std::thread::id FDriver;
    std::mutex FMutex;
    std::condition_variable FMoved;
    std::chrono::steady_clock::time_point FLastMove = std::chrono::steady_clock::now();
    TSleeper* FPrevious;
};
