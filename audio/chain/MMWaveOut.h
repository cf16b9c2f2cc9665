#pragma once
// The wave output: plays what the chain above it delivers on a sound device, keeping
// NumBuffers buffers queued, and pushes each buffer downstream once it has been played
// (to the meters). At the end of the data it plays out what is queued and stops itself.

#include "audio/chain/MMDevice.h"
#include "audio/wave/MMWave.h"
#include "platform/mmsystem/WaveDevice.h"

enum TMMCallBackMode { cmWindow, cmCallBack, cmThread };

class TMMWaveOut : public TMMDeviceComponent {
public:
    explicit TMMWaveOut(QObject* owner = nullptr);
    ~TMMWaveOut() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // Stored as set; at least 2 are used.
    int NumBuffers() const { return FNumBuffers; }
    void SetNumBuffers(int value);
    // The device's number in the list of outputs, -1 for the default one; taken at Open.
    int DeviceID = -1;
    bool Mapped = true;
    // Every mode delivers the events in the GUI thread.
    TMMCallBackMode CallBackMode = cmThread;
    // Filled into the loop record of every buffer pulled.
    bool Looping = false;
    int LoopCount = 0;
    TMMTimeFormats TimeFormat = tfMillisecond;

    // The product name of the open device, else of the chosen one.
    QString ProductName() const;
    // What has been played since the start, in TimeFormat units; 0 when stopped.
    std::int64_t Position() const;
    bool Paused() const { return FPaused; }
    // The open device (null while closed).
    TWaveOutDevice* Device() const { return FDevice.get(); }

    void Open() override;
    void Close() override;
    void Pause() override;
    void Restart() override;
    // Stops, drops what is queued and starts counting from 0 again.
    void Reset() override;

protected:
    void Run() override;
    void Interrupt() override;
    void ThreadStopped() override;

private:
    int FNumBuffers = 10;
    bool FPaused = false;
    std::unique_ptr<TWaveOutDevice> FDevice;
};

// The format a sound device is opened with: PCM of 8 or 16 bits, else an EMMError.
TWaveDeviceFormat DeviceFormat(const TWaveFormatEx* format);
// Converts bytes of the format into time-format units.
std::int64_t BytesToTimeFormat(std::int64_t bytes, const TWaveFormatEx* format, TMMTimeFormats timeFormat);
// The product name of a device of a list, "" when there is none of that number.
QString DeviceProductName(const std::vector<TWaveDeviceInfo>& list, int deviceId);
