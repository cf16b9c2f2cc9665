#pragma once
// What the wave output and the wave input share: a sound device opened with the chain in
// the component's PCM format, NumBuffers buffers of BufferSize bytes, a device number
// and its product name, pause and restart, and positions in a time format.

#include "audio/chain/MMDevice.h"
#include "audio/wave/MMWave.h"
#include "platform/mmsystem/WaveDevice.h"

#include <algorithm>

// A sound device that could not be opened (no such device, a sound server that refused the
// stream); the chain's own errors keep their classes.
class EMMDeviceError : public EMMError {
public:
    using EMMError::EMMError;
};

class TMMWaveDeviceComponent : public TMMDeviceComponent {
public:
    using TMMDeviceComponent::TMMDeviceComponent;

    // Stored as set (any count a setting may hold); 2 to 1,000 are used, as more large
    // buffers would not fit in memory.
    int NumBuffers() const { return FNumBuffers; }
    void SetNumBuffers(int value);
    // The device's number in the list of devices, -1 for the default one; taken at Open.
    int DeviceID = -1;
    TMMTimeFormats TimeFormat = tfMillisecond;

    // The product name of the open device, else of the chosen one.
    QString ProductName() const;
    bool Paused() const { return FPaused; }

    void Open() override;
    void Close() override;
    // A device opened for another format than the chain's now (a new file in the source),
    // or one that failed, is closed and opened again.
    void Start() override;
    void Pause() override;
    void Restart() override;

protected:
    virtual std::unique_ptr<TWaveDevice> OpenDevice(const TWaveDeviceFormat& format, int bufferSize,
                                                    int numBuffers) = 0;
    virtual std::vector<TWaveDeviceInfo> Devices() const = 0;
    // Where the device that DeviceID -1 opens stands in Devices().
    virtual std::size_t DefaultDeviceIndex() const { return 0; }
    // The open device (null while closed).
    TWaveDevice* WaveDevice() const { return FDevice.get(); }
    int UsedNumBuffers() const { return std::clamp(FNumBuffers, 2, 1000); }
    // Bytes of the component's format in TimeFormat units.
    std::int64_t ToTimeFormat(std::int64_t bytes) const;
    void Interrupt() override;
    // The thread has ended: the device drops what it holds and is no longer paused.
    void ThreadStopped() override;

private:
    std::unique_ptr<TWaveDevice> FDevice;
    TWaveDeviceFormat FDeviceFormat; // what the open device plays
    int FNumBuffers = 10;
    bool FPaused = false;
};

// The format a sound device is opened with: PCM of 8 or 16 bits, else an EMMError.
TWaveDeviceFormat DeviceFormat(const TWaveFormatEx* format);
