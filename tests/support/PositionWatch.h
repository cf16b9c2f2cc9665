#pragma once
// Follows the position a player reports while its sound plays, from a thread of its own, so
// that nothing of it wakes the player's GUI thread: when the position's clock started, and how
// far the position strayed from the wall clock after that.

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

class TPositionWatch {
public:
    // position: the player's position in ms (0 while stopped); lengthMs: the sound's length.
    // Its last 100 ms do not count, where the end of the play may round the position up. The
    // wall clock runs from here on.
    TPositionWatch(std::function<std::int64_t()> position, std::int64_t lengthMs);
    ~TPositionWatch();
    TPositionWatch(const TPositionWatch&) = delete;
    TPositionWatch& operator=(const TPositionWatch&) = delete;

    // Ends the watch and works out the figures below (read them after it).
    void Stop();
    // Wall ms from the start of the watch to where the position's clock started (the median
    // of wall minus position over the run: one late sample of a busy machine does not move
    // it); -1 when the position never moved.
    std::int64_t StartMs() const { return FStart; }
    // The most the position strayed from a clock started then, in ms: a position that runs
    // before the sound is heard, stands still, jumps or drifts strays.
    std::int64_t WorstMs() const { return FWorst; }
    // The highest position seen.
    std::int64_t LastMs() const { return FLast; }

private:
    QElapsedTimer FWall;
    std::atomic<bool> FEnded{false};
    // Wall and position, in ms, of each sample of the run; the thread's until Stop.
    std::vector<std::pair<std::int64_t, std::int64_t>> FSamples;
    std::int64_t FStart = -1, FWorst = 0, FLast = 0;
    std::thread FThread;
};
