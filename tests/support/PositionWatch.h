#pragma once
// Follows the position a player reports while its sound plays, from a thread of its own, so
// that nothing of it wakes the player's GUI thread: from the moment the position first moves,
// how far it strays from the wall clock.

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class TPositionWatch {
public:
    // position: the player's position in ms (0 while stopped); lengthMs: the sound's length.
    // Its last 100 ms do not count, where the end of the play may round the position up. The
    // wall clock runs from here on.
    TPositionWatch(std::function<std::int64_t()> position, std::int64_t lengthMs);
    ~TPositionWatch();
    TPositionWatch(const TPositionWatch&) = delete;
    TPositionWatch& operator=(const TPositionWatch&) = delete;

    // Ends the watch; the figures below stay.
    void Stop();
    // Wall ms from the start of the watch to the first position above 0; -1 when it never moved.
    std::int64_t HeardFromMs() const { return FHeardFrom; }
    // The most the position strayed from the wall clock since then, in ms.
    std::int64_t WorstMs() const { return FWorst; }
    // The highest position seen.
    std::int64_t LastMs() const { return FLast; }

private:
    QElapsedTimer FWall;
    std::atomic<bool> FEnded{false};
    std::atomic<std::int64_t> FHeardFrom{-1}, FWorst{0}, FLast{0};
    std::thread FThread;
};
