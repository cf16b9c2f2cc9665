#include "support/PositionWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

TPositionWatch::TPositionWatch(std::function<std::int64_t()> position, std::int64_t lengthMs) {
    FWall.start();
    FThread = std::thread([this, position = std::move(position), lengthMs] {
        // The position is sampled at a steady pace: what is measured is its course.
        while (!FEnded) {
            const std::int64_t at = FWall.elapsed(), now = position();
            if (now > 0 && FHeardFrom < 0)
                FHeardFrom = at;
            FLast = std::max(FLast.load(), now);
            // A stopped output reads 0 again: only the run itself counts.
            if (FHeardFrom >= 0 && now > 0 && now < lengthMs - 100)
                FWorst = std::max(FWorst.load(), std::abs(at - FHeardFrom - now));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

TPositionWatch::~TPositionWatch() {
    Stop();
}

void TPositionWatch::Stop() {
    FEnded = true;
    if (FThread.joinable())
        FThread.join();
}
