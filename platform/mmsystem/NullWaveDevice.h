#pragma once
// The null sound devices: an output that plays nothing and an input that hears silence,
// both at the pace of the runtime's clock (real time, or a test's virtual clock).

#include "platform/mmsystem/WaveDevice.h"

#include <condition_variable>
#include <mutex>

// Bytes that a device's clock has moved since the mark, frozen while paused.
class TNullClock {
public:
    explicit TNullClock(const TWaveDeviceFormat& format) : FFormat(format) {}
    std::int64_t Bytes() const;
    // Moves the mark to now, keeping bytes as the count.
    void Mark(std::int64_t bytes);
    void Pause();
    void Restart();
    bool Paused() const { return FPaused; }
    // Waits (unlocking lock meanwhile) until Bytes() reaches bytes or interrupted holds.
    bool WaitBytes(std::int64_t bytes, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   const bool& interrupted) const;

private:
    TWaveDeviceFormat FFormat;
    std::int64_t FBytesAtMark = 0;
    std::uint64_t FMarkTick = 0;
    bool FPaused = false;
};

class TNullWaveOut : public TWaveOutDevice {
public:
    TNullWaveOut(const TWaveDeviceFormat& format, int bufferSize, int numBuffers);
    QString ProductName() const override { return QStringLiteral("Null Output"); }
    bool Write(const void* data, std::size_t bytes) override;
    std::int64_t Played() override;
    bool WaitPlayed(std::int64_t bytes) override;
    void EndOfData() override {}
    void Pause() override;
    void Restart() override;
    void Flush() override;
    void Interrupt() override;

    // What was written since the device was opened, and the most that was queued at once.
    std::int64_t Written() const;
    std::int64_t MostQueued() const;

private:
    std::int64_t PlayedLocked() const;

    mutable std::mutex FMutex;
    std::condition_variable FCv;
    TNullClock FClock;
    const std::int64_t FCapacity;
    std::int64_t FWritten = 0; // since the last Flush
    std::int64_t FTotal = 0;
    std::int64_t FMostQueued = 0;
    bool FInterrupted = false;
};

class TNullWaveIn : public TWaveInDevice {
public:
    explicit TNullWaveIn(const TWaveDeviceFormat& format);
    QString ProductName() const override { return QStringLiteral("Null Input"); }
    bool Read(void* data, std::size_t bytes) override;
    void Pause() override;
    void Restart() override;
    void Flush() override;
    void Interrupt() override;

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    TWaveDeviceFormat FFormat;
    TNullClock FClock;
    std::int64_t FRead = 0;
    bool FInterrupted = false;
};
