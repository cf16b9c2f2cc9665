#include "support/PositionWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

TPositionWatch::TPositionWatch(std::function<std::int64_t()> position, std::int64_t lengthMs) {
    FWall.start();
    FThread = std::thread([this, position = std::move(position), lengthMs] {
        // The position is sampled at a steady pace: what is measured is its course. A stopped
        // output reads 0 again: only the run itself counts.
        while (!FEnded) {
            const std::int64_t at = FWall.elapsed(), now = position();
            FLast = std::max(FLast, now);
            if (now > 0 && now < lengthMs - 100)
                FSamples.emplace_back(at, now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

TPositionWatch::~TPositionWatch() {
    Stop();
}

void TPositionWatch::Stop() {
    FEnded = true;
    if (!FThread.joinable())
        return;
    FThread.join();
    if (FSamples.empty())
        return;
    std::vector<std::int64_t> offsets;
    for (const auto& [at, now] : FSamples)
        offsets.push_back(at - now);
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    FStart = offsets[offsets.size() / 2];
    for (const auto& [at, now] : FSamples)
        FWorst = std::max(FWorst, std::abs(at - now - FStart));
}
