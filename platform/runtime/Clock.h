#pragma once
// Sleeping and time for workers. Every wait of a worker goes through here, so tests can
// put a virtual clock in place and run a 300-second retry loop in microseconds.

#include <cstdint>

class TSleeper {
public:
    virtual ~TSleeper() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds from an arbitrary start, never going back.
    virtual std::uint64_t TickCount() = 0;
};

// Sleeps through the sleeper in use.
void Sleep(unsigned milliseconds);
std::uint64_t GetTickCount64();

TSleeper& Sleeper();
// Installs a sleeper (nullptr restores the real one); the caller keeps ownership.
void SetSleeper(TSleeper* sleeper);
// True while the real clock is in use.
bool RealClock();
