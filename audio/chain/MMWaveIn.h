#pragma once
// The wave input: records from a sound device in a chain thread of its own and pushes
// every filled buffer downstream, in the PCM format set on it. TMMDSWaveIn is the capture
// that, on its default device, hears what the sound card plays (the default sink's
// monitor) rather than the default recording source.

#include "audio/chain/MMDevice.h"
#include "audio/wave/MMWave.h"
#include "platform/mmsystem/WaveDevice.h"

#include <atomic>

class TMMWaveIn : public TMMDeviceComponent {
public:
    explicit TMMWaveIn(QObject* owner = nullptr);
    ~TMMWaveIn() override;
    bool PublishesOutput() const override { return true; }

    int SampleRate() const;
    int BitLength() const;
    TMMMode Mode() const;
    void SetSampleRate(int value);
    void SetBitLength(int value);
    void SetMode(TMMMode value);

    // Stored as set; at least 2 are used.
    int NumBuffers() const { return FNumBuffers; }
    void SetNumBuffers(int value);
    // The device's number in the list of inputs, -1 for the default one; taken at Open.
    int DeviceID = -1;

    // The product name of the open device, else of the chosen one.
    QString ProductName() const;
    // What has been recorded since the start, in TimeFormat units.
    std::int64_t Position() const;
    TMMTimeFormats TimeFormat = tfMillisecond;
    // The open device (null while closed).
    TWaveInDevice* Device() const { return FDevice.get(); }

    void Open() override;
    void Close() override;
    void Start() override;
    void Pause() override;
    void Restart() override;

protected:
    void Run() override;
    void Interrupt() override;
    void ThreadStopped() override;
    bool FDefaultMonitor = false;

private:
    void SetFormat(int rate, int bits, int channels);

    int FNumBuffers = 10;
    bool FPaused = false;
    std::atomic<std::int64_t> FRecorded{0};
    std::unique_ptr<TWaveInDevice> FDevice;
};

class TMMDSWaveIn : public TMMWaveIn {
public:
    explicit TMMDSWaveIn(QObject* owner = nullptr);
};
