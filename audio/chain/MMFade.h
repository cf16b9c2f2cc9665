#pragma once
// A volume envelope over a stream of PCM: points (byte positions with a volume, and its
// left and right shares) between which the volume moves in straight lines. Applying it to
// consecutive buffers scales each frame by the volume in force there (16,384 is unity).
// Positions are 64-bit: points lie hours into a file.

#include "platform/mmsystem/WaveFormatEx.h"

#include <cstdint>
#include <vector>

struct TMMFadePoint {
    std::int64_t Position = 0; // bytes of the stream
    std::int32_t Volume = 0;
    std::int32_t LeftVolume = 0;
    std::int32_t RightVolume = 0;
    std::int32_t Flag = 0;
};

class TMMFadeList {
public:
    void Add(const TMMFadePoint& point) { FPoints.push_back(point); }
    void Clear();
    // A copy of another list's points, with the application state reset.
    void Assign(const TMMFadeList& other);
    int Count() const { return int(FPoints.size()); }
    const TMMFadePoint& operator[](int index) const { return FPoints[std::size_t(index)]; }
    // The first point after position; the count at or after the last; -1 when empty.
    int FindIndex(std::int64_t position) const;
    // The volume on the line through the points around x (continued past the last point).
    std::int32_t VolumeAt(std::int64_t x) const;
    // By position, as a shell sort with the gaps 1, 4, 13, 40, ...
    void Sort();
    // Scales the PCM bytes that follow the current position and moves it on; true when a
    // sample had to be limited.
    bool Apply(const TWaveFormatEx* format, void* buffer, std::int64_t bytes);

    int CurrentIndex = 0;
    std::int64_t CurrentPosition = 0;
    std::int32_t CurrentLeft = 0;
    std::int32_t CurrentRight = 0;

private:
    std::vector<TMMFadePoint> FPoints;
};
