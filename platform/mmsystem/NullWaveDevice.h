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

// What the null output and input share: the clock, and waits that an Interrupt ends.
template <class TInterface> class TNullDevice : public TInterface {
public:
    explicit TNullDevice(const TWaveDeviceFormat& format) : FClock(format) { FClock.Mark(0); }
    QString Failure() const override { return {}; }
    void Pause() override {
        std::lock_guard lock(FMutex);
        FClock.Pause();
    }
    void Restart() override {
        {
            std::lock_guard lock(FMutex);
            FClock.Restart();
        }
        FCv.notify_all();
    }
    void Interrupt() override {
        {
            std::lock_guard lock(FMutex);
            FInterrupted = true;
        }
        FCv.notify_all();
    }

protected:
    bool Wait(std::int64_t bytes, std::unique_lock<std::mutex>& lock) {
        return FClock.WaitBytes(bytes, lock, FCv, FInterrupted);
    }
    // Back to 0 and to the resting state (the lock held).
    void Rewind(bool paused) {
        FInterrupted = false;
        FClock.Restart();
        FClock.Mark(0);
        if (paused)
            FClock.Pause();
    }

    mutable std::mutex FMutex;
    std::condition_variable FCv;
    TNullClock FClock;
    bool FInterrupted = false;
};

class TNullWaveOut : public TNullDevice<TWaveOutDevice> {
public:
    TNullWaveOut(const TWaveDeviceFormat& format, int bufferSize, int numBuffers);
    QString ProductName() const override { return QStringLiteral("Null Output"); }
    bool Write(const void* data, std::size_t bytes) override;
    std::int64_t Writable() override;
    std::int64_t Played() override;
    bool WaitPlayed(std::int64_t bytes) override;
    void EndOfData() override {}
    void Flush() override;

    // What was written since the device was opened, and the most that was queued at once.
    std::int64_t Written() const;
    std::int64_t MostQueued() const;

private:
    std::int64_t PlayedLocked() const;

    const std::int64_t FCapacity;
    std::int64_t FWritten = 0; // since the last Flush
    std::int64_t FTotal = 0;
    std::int64_t FMostQueued = 0;
};

class TNullWaveIn : public TNullDevice<TWaveInDevice> {
public:
    explicit TNullWaveIn(const TWaveDeviceFormat& format);
    QString ProductName() const override { return QStringLiteral("Null Input"); }
    bool Read(void* data, std::size_t bytes) override;
    void Flush() override;

private:
    std::uint8_t FSilence;
    std::int64_t FRead = 0;
};
