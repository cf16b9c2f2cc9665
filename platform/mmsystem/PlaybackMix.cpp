/*
 * Keeps the last seconds of played sound in a ring addressed by timeline position, modulo its
 * capacity, and lets captures read it back. Write, Rewind and Read share the ring and its end,
 * FWritten, under one mutex; the position comes from the runtime clock. Each capture holds its own
 * cursor, waits until the block it wants lies in the past, copies it and scales it by the capture
 * volume. A capture starts paused and must be restarted before it delivers anything.
 */
#include "platform/mmsystem/PlaybackMix.h"

#include "platform/runtime/Clock.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>

namespace {
// Two channels of 16-bit samples.
constexpr std::int64_t kFrame = 4;
constexpr std::int64_t kMixMaxRestMs = 20;
} // namespace

TPlaybackMix& TPlaybackMix::Instance() {
    static TPlaybackMix mix;
    return mix;
}

TPlaybackMix::TPlaybackMix() : FLastTick(GetTickCount64()), FRing(std::size_t(kCapacity), 0) {}

std::int64_t TPlaybackMix::PositionLocked() const {
    // The timeline runs with the clock in use; a clock put in place of another (a test's
    // virtual clock) that stands behind the last reading moves it no further back.
    const std::uint64_t tick = GetTickCount64();
    if (tick > FLastTick)
        FMs += std::int64_t(tick - FLastTick);
    FLastTick = tick;
    // Computed from the total milliseconds instead of summed per call, so that rounding does not
    // add up: 15 ms give 2,644 bytes after the frame cut, 20 ms give 3,528.
    const std::int64_t bytes = FMs * Format().BytesPerSecond() / 1000;
    return bytes - bytes % kFrame;
}

std::int64_t TPlaybackMix::Position() const {
    std::lock_guard lock(FMutex);
    return PositionLocked();
}

std::int64_t TPlaybackMix::Written() const {
    std::lock_guard lock(FMutex);
    return FWritten;
}

void TPlaybackMix::Zero(std::int64_t from, std::int64_t to) {
    // A gap longer than the ring would only clear the same bytes again, so its last kCapacity
    // bytes are enough.
    from = std::max(from, to - kCapacity);
    for (std::int64_t at = from; at < to;) {
        const std::int64_t offset = at % kCapacity;
        // A run that crosses the ring's end is split there and goes on at offset 0.
        const std::int64_t n = std::min(to - at, kCapacity - offset);
        std::memset(FRing.data() + offset, 0, std::size_t(n));
        at += n;
    }
}

void TPlaybackMix::Write(const void* data, std::size_t bytes) {
    std::lock_guard lock(FMutex);
    const std::int64_t now = PositionLocked();
    if (FWritten < now) {
        // The ring still holds older sound in these places, which readers would otherwise hear in
        // the gap.
        Zero(FWritten, now);
        FWritten = now;
    }
    // FWritten never lies more than kCapacity ahead of now, so this is not negative. With 7.5 of
    // the 8 seconds already filled ahead, a write of one second keeps its first half.
    std::int64_t n = std::min<std::int64_t>(std::int64_t(bytes), now + kCapacity - FWritten);
    n -= n % kFrame;
    const auto* from = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const std::int64_t offset = FWritten % kCapacity;
        const std::int64_t part = std::min(n, kCapacity - offset);
        std::memcpy(FRing.data() + offset, from, std::size_t(part));
        from += part;
        FWritten += part;
        n -= part;
    }
}

void TPlaybackMix::Rewind() {
    std::lock_guard lock(FMutex);
    const std::int64_t now = PositionLocked();
    if (FWritten > now) {
        // These places also stand for the timeline one capacity earlier, which Read accepts again
        // once FWritten moves back. With now at 10 s and the end at 12 s, a late reader at 2 s
        // would otherwise hear the withdrawn sound; cleared, it gets silence.
        Zero(now, FWritten);
        FWritten = now;
    }
}

void TPlaybackMix::Read(std::int64_t at, void* data, std::size_t bytes) const {
    std::lock_guard lock(FMutex);
    auto* to = static_cast<std::uint8_t*>(data);
    // Whatever the copy below does not reach stays silent: for 400 bytes at 1,000 with the end at
    // 1,200, the last 200 remain zero.
    std::memset(to, 0, bytes);
    // Only what was written and is still held: [FWritten - capacity, FWritten).
    const std::int64_t from = std::max(at, FWritten - kCapacity);
    const std::int64_t end = std::min(at + std::int64_t(bytes), FWritten);
    for (std::int64_t p = from; p < end;) {
        const std::int64_t offset = p % kCapacity;
        const std::int64_t part = std::min(end - p, kCapacity - offset);
        std::memcpy(to + (p - at), FRing.data() + offset, std::size_t(part));
        p += part;
    }
}

void TPlaybackMix::SetCaptureVolume(std::uint32_t left, std::uint32_t right) {
    // The cap keeps the scaling from ever raising a sample beyond its 16-bit range. The values are
    // atomic, so captures read them without the mix's lock.
    FCaptureVolume[0] = std::min(left, kFullVolume);
    FCaptureVolume[1] = std::min(right, kFullVolume);
}

namespace {

// Scales 16-bit stereo frames by the capture volume; full volume leaves them as they are.
void ApplyCaptureVolume(void* data, std::size_t bytes) {
    const TPlaybackMix& mix = TPlaybackMix::Instance();
    const std::int64_t volume[2] = {mix.CaptureVolume(0), mix.CaptureVolume(1)};
    if (volume[0] == TPlaybackMix::kFullVolume && volume[1] == TPlaybackMix::kFullVolume)
        return;
    auto* samples = static_cast<std::int16_t*>(data);
    // Even samples are left, odd ones right, so data must start on a frame. At volume 13,107 a
    // sample of -1,000 becomes -200.
    for (std::size_t i = 0; i < bytes / 2; ++i)
        samples[i] = std::int16_t(samples[i] * volume[i & 1] / std::int64_t(TPlaybackMix::kFullVolume));
}

// A capture of the mix: reads the timeline at the pace of the clock from its own cursor.
class TPlaybackMixIn : public TWaveInDevice {
public:
    QString ProductName() const override { return TPlaybackMix::ProductName(); }
    QString Failure() const override { return {}; }

    void Pause() override {
        std::lock_guard lock(FMutex);
        FPaused = true;
    }
    void Restart() override {
        {
            std::lock_guard lock(FMutex);
            // Restarting a running capture must not move its cursor, or sound not yet read would
            // be skipped.
            if (!FPaused)
                return;
            FPaused = false;
            // A capture hears from the moment it runs, never what played before.
            FCursor = std::max(FCursor, TPlaybackMix::Instance().Position());
        }
        FCv.notify_all();
    }
    void Flush() override {
        std::lock_guard lock(FMutex);
        FPaused = true;
        FInterrupted = false;
        // Zero is never ahead of the timeline, so the next Restart sets the cursor to its own
        // moment.
        FCursor = 0;
    }
    void Interrupt() override {
        {
            std::lock_guard lock(FMutex);
            FInterrupted = true;
        }
        FCv.notify_all();
    }

    bool Read(void* data, std::size_t bytes) override {
        TPlaybackMix& mix = TPlaybackMix::Instance();
        std::unique_lock lock(FMutex);
        for (;;) {
            if (FInterrupted)
                return false;
            if (FPaused) {
                FCv.wait(lock);
                continue;
            }
            // Takes the mix's lock while holding this capture's; the mix never calls back into a
            // capture, so the order cannot reverse.
            const std::int64_t now = mix.Position();
            const std::int64_t want = FCursor + std::int64_t(bytes);
            // The whole block must lie in the past, because a player may still withdraw what is
            // ahead of now.
            if (now >= want)
                break;
            const std::int64_t rate = TPlaybackMix::Format().BytesPerSecond();
            const std::int64_t ms =
                std::clamp<std::int64_t>(((want - now) * 1000 + rate - 1) / rate, 1, kMixMaxRestMs);
            // Released for the sleep so that Pause, Flush and Interrupt can get in; the loop then
            // checks their flags and the cursor afresh.
            lock.unlock();
            Sleep(unsigned(ms));
            lock.lock();
        }
        // A reader that fell further behind than the ring reaches loses the oldest part.
        FCursor = std::max(FCursor, mix.Position() - TPlaybackMix::kCapacity);
        // With the cursor at 5 s and now at 20 s, reading resumes at 12 s.
        mix.Read(FCursor, data, bytes);
        ApplyCaptureVolume(data, bytes);
        FCursor += std::int64_t(bytes);
        return true;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    std::int64_t FCursor = 0;
    bool FPaused = true;
    bool FInterrupted = false;
};

} // namespace

std::unique_ptr<TWaveInDevice> OpenPlaybackMixIn() {
    // Each call makes a capture with its own cursor and volume-scaled copy, so several can run
    // without taking sound from one another.
    return std::make_unique<TPlaybackMixIn>();
}
