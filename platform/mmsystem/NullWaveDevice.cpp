/*
 * Turns the runtime clock's ticks into a byte count, which serves as the output's played position
 * and as the limit on what the input may read. Write waits until enough of the queue has played,
 * Read until the clock has passed the bytes asked for, so callers run at a real device's pace. One
 * mutex guards the state, and the waits release it. After an Interrupt, reads and writes fail
 * until a Flush.
 */
#include "platform/mmsystem/NullWaveDevice.h"

#include "platform/runtime/Clock.h"

#include <algorithm>
#include <cstring>

namespace {
// The longest single rest while waiting, so that an Interrupt is seen soon.
constexpr std::int64_t kMaxRestMs = 20;
} // namespace

std::int64_t TNullClock::Bytes() const {
    if (FPaused)
        return FBytesAtMark;
    const std::int64_t elapsed = std::int64_t(GetTickCount64() - FMarkTick);
    // Cut down to a whole frame below: at 176,400 bytes per second and 4 bytes per frame, 15 ms
    // give 2,646 bytes, counted as 2,644.
    const std::int64_t bytes = elapsed * FFormat.BytesPerSecond() / 1000;
    return FBytesAtMark + bytes - bytes % std::max(1, FFormat.BytesPerFrame());
}

void TNullClock::Mark(std::int64_t bytes) {
    FBytesAtMark = bytes;
    FMarkTick = GetTickCount64();
}

void TNullClock::Pause() {
    if (FPaused)
        return;
    // Read before FPaused is set: once paused, Bytes() answers the old mark and the time run since
    // would be lost.
    FBytesAtMark = Bytes();
    FPaused = true;
}

void TNullClock::Restart() {
    if (!FPaused)
        return;
    FPaused = false;
    // The count goes on from where it froze; the paused time is not added.
    FMarkTick = GetTickCount64();
}

bool TNullClock::WaitBytes(std::int64_t bytes, std::unique_lock<std::mutex>& lock,
                           std::condition_variable& cv, const bool& interrupted) const {
    for (;;) {
        if (interrupted)
            return false;
        if (FPaused) {
            // A frozen clock gives no time to sleep for, so only a notification ends this wait.
            cv.wait(lock);
            continue;
        }
        const std::int64_t now = Bytes();
        if (now >= bytes)
            return true;
        const std::int64_t rate = std::max<std::int64_t>(1, FFormat.BytesPerSecond());
        // Rounded up, so that a rest does not end just short of the goal: 1,765 bytes at 176,400
        // per second rest 11 ms, not 10.
        const std::int64_t ms =
            std::clamp<std::int64_t>(((bytes - now) * 1000 + rate - 1) / rate, 1, kMaxRestMs);
        lock.unlock();
        Sleep(unsigned(ms));
        lock.lock();
    }
}

// --- Output -----------------------------------------------------------------------------

TNullWaveOut::TNullWaveOut(const TWaveDeviceFormat& format, int bufferSize, int numBuffers)
    : TNullDevice(format), FCapacity(std::int64_t(std::max(1, bufferSize)) * std::max(1, numBuffers)) {}

std::int64_t TNullWaveOut::PlayedLocked() const {
    return std::min(FWritten, FClock.Bytes());
}

bool TNullWaveOut::Write(const void*, std::size_t bytes) {
    std::unique_lock lock(FMutex);
    // Room for the bytes: what was queued before them has played far enough.
    const std::int64_t need = std::min(FWritten, FWritten + std::int64_t(bytes) - FCapacity);
    // With a capacity of 4,000, 3,000 written and 2,000 more to come, 1,000 must have played. A
    // block larger than the capacity waits only for the queue to empty.
    if ((need > 0 && !Wait(need, lock)) || FInterrupted)
        return false;
    // A device that ran dry does not bank the idle time: it plays the new bytes from now
    // (or, paused, from where it stands).
    if (FClock.Bytes() >= FWritten)
        FClock.Mark(FWritten);
    FWritten += std::int64_t(bytes);
    FTotal += std::int64_t(bytes);
    FMostQueued = std::max(FMostQueued, FWritten - PlayedLocked());
    return true;
}

std::int64_t TNullWaveOut::Writable() {
    std::lock_guard lock(FMutex);
    return std::max<std::int64_t>(0, FCapacity - (FWritten - PlayedLocked()));
}

std::int64_t TNullWaveOut::Played() {
    std::lock_guard lock(FMutex);
    return PlayedLocked();
}

bool TNullWaveOut::WaitPlayed(std::int64_t bytes) {
    std::unique_lock lock(FMutex);
    return Wait(std::min(bytes, FWritten), lock);
}

void TNullWaveOut::Flush() {
    {
        std::lock_guard lock(FMutex);
        FWritten = 0;
        Rewind(false);
    }
    // Wakes a wait that a pause had blocked, since the clock runs again.
    FCv.notify_all();
}

std::int64_t TNullWaveOut::Written() const {
    std::lock_guard lock(FMutex);
    return FTotal;
}

std::int64_t TNullWaveOut::MostQueued() const {
    std::lock_guard lock(FMutex);
    return FMostQueued;
}

// --- Input ------------------------------------------------------------------------------

TNullWaveIn::TNullWaveIn(const TWaveDeviceFormat& format)
    : TNullDevice(format), FSilence(format.BitsPerSample == 8 ? 0x80 : 0) {
    FClock.Pause();
}

bool TNullWaveIn::Read(void* data, std::size_t bytes) {
    std::unique_lock lock(FMutex);
    // A failed wait leaves the buffer and the read position as they were.
    if (!Wait(FRead + std::int64_t(bytes), lock))
        return false;
    FRead += std::int64_t(bytes);
    std::memset(data, FSilence, bytes);
    return true;
}

void TNullWaveIn::Flush() {
    std::lock_guard lock(FMutex);
    FRead = 0;
    Rewind(true);
}
