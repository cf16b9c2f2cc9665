/*
 * Applies a volume envelope, straight lines between points, to 8- or 16-bit PCM in place, with
 * 16384 as the volume that leaves a sample unchanged. Apply works through a stream buffer by
 * buffer: its position and its left and right volumes stay in the object between calls, so buffers
 * must come in stream order, and Clear starts over. FindIndex uses a binary search, so the points
 * must be in the order Sort makes before VolumeAt or Apply is used.
 */
#include "audio/chain/MMFade.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A volume moving from A to B over Frames frames in whole steps, the remainder spread
// evenly: it reaches B on the last frame's far side.
struct TRamp {
    // Frames must be at least 1, as the constructor divides by it. Going from 0 to 10 over 4
    // frames has Step 2 and Rest 2; Error starts at 2 and the volumes run 0, 2, 5, 7, 10.
    std::int64_t Volume, Target, Step, Rest, Frames, Error;
    int Sign;
    TRamp(std::int64_t a, std::int64_t b, std::int64_t frames)
        : Volume(a), Target(b), Step(std::llabs(b - a) / frames), Rest(std::llabs(b - a) % frames),
          Frames(frames), Error(frames / 2), Sign(b >= a ? 1 : -1) {}
    bool Unity() const { return Volume == 16384 && Target == 16384; }
    void Next() {
        Volume += Sign * Step;
        Error -= Rest;
        if (Error < 0) {
            Volume += Sign;
            Error += Frames;
        }
    }
};

// One sample scaled as PCMVolume scales it; true when it had to be limited.
inline bool Scale(std::uint8_t* p, bool wide, std::int64_t volume) {
    if (wide) {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        std::int64_t x = (std::int64_t(s) * volume) >> 14;
        const bool limited = x < -32768 || x > 32767;
        x = std::clamp<std::int64_t>(x, -32768, 32767);
        const std::int16_t w = std::int16_t(x);
        std::memcpy(p, &w, 2);
        return limited;
    }
    // Eight-bit samples are unsigned around 128, so they are centred before scaling: 200 at volume
    // 8192 is 72 halved to 36, stored as 164.
    std::int64_t x = ((std::int64_t(*p) - 128) * volume) >> 14;
    const bool limited = x < -128 || x > 127;
    *p = std::uint8_t(std::clamp<std::int64_t>(x, -128, 127) + 128);
    return limited;
}

} // namespace

void TMMFadeList::Clear() {
    FPoints.clear();
    CurrentIndex = 0;
    CurrentPosition = 0;
    CurrentLeft = CurrentRight = 0;
}

void TMMFadeList::Assign(const TMMFadeList& other) {
    Clear();
    FPoints = other.FPoints;
    for (TMMFadePoint& p : FPoints)
        p.Flag = 0;
}

int TMMFadeList::FindIndex(std::int64_t position) const {
    if (FPoints.empty())
        return -1;
    const auto it = std::upper_bound(FPoints.begin(), FPoints.end(), position,
                                     [](std::int64_t x, const TMMFadePoint& p) { return x < p.Position; });
    // The first point strictly after position: with points at 0, 100 and 200, position 100 gives 2
    // and 250 gives 3, the count.
    return int(it - FPoints.begin());
}

std::int32_t TMMFadeList::VolumeAt(std::int64_t x) const {
    int i = FindIndex(x);
    if (i <= 0)
        return 0;
    // At the last point's position FindIndex gives the count; stepping back uses the final pair,
    // and a list of one point ends up at 0.
    i = std::min(i, Count() - 1);
    if (i <= 0)
        return 0;
    const TMMFadePoint& a = FPoints[std::size_t(i - 1)];
    const TMMFadePoint& b = FPoints[std::size_t(i)];
    // Two points at one position would otherwise make the division below divide by zero.
    if (a.Position >= b.Position)
        return 0;
    // The product passes 32 bits a fraction of a second into a fade: 64-bit, truncating.
    return std::int32_t(a.Volume +
                        std::int64_t(b.Volume - a.Volume) * (x - a.Position) / (b.Position - a.Position));
}

void TMMFadeList::Sort() {
    const int n = Count();
    int gap = 1;
    // Shell sort with gaps 1, 4, 13 and so on: 100 points start at 13. Below 9 points only gap 1
    // runs, which keeps points of equal position in order.
    while (gap <= n / 9)
        gap = 3 * gap + 1;
    for (; gap > 0; gap /= 3)
        for (int i = gap; i < n; ++i) {
            const TMMFadePoint p = FPoints[std::size_t(i)];
            int j = i;
            for (; j >= gap && FPoints[std::size_t(j - gap)].Position > p.Position; j -= gap)
                FPoints[std::size_t(j)] = FPoints[std::size_t(j - gap)];
            FPoints[std::size_t(j)] = p;
        }
}

bool TMMFadeList::Apply(const TWaveFormatEx* format, void* buffer, std::int64_t bytes) {
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || !buffer ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nChannels < 1 ||
        format->nChannels > 2)
        return false;
    const bool wide = format->wBitsPerSample == 16;
    const int channels = format->nChannels;
    const int sampleBytes = wide ? 2 : 1, frameBytes = sampleBytes * channels;
    auto* data = static_cast<std::uint8_t*>(buffer);
    bool limited = false;
    CurrentIndex = std::max(FindIndex(CurrentPosition) - 1, 0);
    while (bytes > 0 && CurrentIndex < Count()) {
        const TMMFadePoint& p = FPoints[std::size_t(CurrentIndex)];
        const std::int64_t toPoint = p.Position - CurrentPosition;
        const std::int64_t n = std::min(bytes, toPoint);
        if (n > 0) {
            // The ramp is laid out to the point, not to the buffer's end. With 4-byte frames, a
            // point 4000 bytes off and the volume going from 0 to 16384, a 1000-byte buffer covers
            // 250 of 1000 frames and stops at 4096, from where the next call goes on.
            const std::int64_t frames = std::max<std::int64_t>(1, toPoint / frameBytes);
            TRamp left(CurrentLeft, p.LeftVolume, frames), right(CurrentRight, p.RightVolume, frames);
            const bool silent = left.Volume == 0 && left.Target == 0 &&
                                (channels == 1 || (right.Volume == 0 && right.Target == 0));
            const std::int64_t count = n / frameBytes;
            // Silence and unity skip the per-sample work; the ramps need no advancing then, since
            // start equals target in each channel used.
            if (silent) {
                std::memset(data, wide ? 0 : 128, std::size_t(count * frameBytes));
            } else if (!left.Unity() || (channels == 2 && !right.Unity())) {
                std::uint8_t* f = data;
                for (std::int64_t i = 0; i < count; ++i, f += frameBytes) {
                    limited |= Scale(f, wide, left.Volume);
                    if (channels == 2)
                        limited |= Scale(f + sampleBytes, wide, right.Volume);
                    left.Next();
                    right.Next();
                }
            }
            // Where the ramp got to is where the next stretch starts.
            CurrentLeft = std::int32_t(left.Volume);
            CurrentRight = std::int32_t(right.Volume);
            data += n;
            bytes -= n;
            CurrentPosition += n;
        }
        // Also passes points already behind the position, for which n was not above 0.
        if (CurrentPosition >= p.Position)
            ++CurrentIndex;
    }
    return limited;
}
