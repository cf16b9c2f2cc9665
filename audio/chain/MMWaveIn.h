#pragma once
// The wave input: records from a sound device in a chain thread of its own and pushes
// every filled buffer downstream, in the PCM format set on it. TMMDSWaveIn is the capture
// that, on its default device, hears what the sound card plays (the default sink's
// monitor) rather than the default recording source.

#include "audio/chain/MMWaveDevice.h"

#include <atomic>

class TMMWaveIn : public TMMWaveDeviceComponent {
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

    // What has been recorded since the start, in TimeFormat units.
    std::int64_t Position() const { return ToTimeFormat(FRecorded); }
    TWaveInDevice* Device() const { return static_cast<TWaveInDevice*>(WaveDevice()); }

    void Start() override;

protected:
    std::unique_ptr<TWaveDevice> OpenDevice(const TWaveDeviceFormat& format, int bufferSize,
                                            int numBuffers) override;
    std::vector<TWaveDeviceInfo> Devices() const override { return WaveInDevices(); }
    // The playback mix comes first; the default is the sound server's (or the null input).
    std::size_t DefaultDeviceIndex() const override { return 1; }
    void Run() override;
    bool FDefaultMonitor = false;

private:
    void SetFormat(int rate, int bits, int channels);

    std::atomic<std::int64_t> FRecorded{0};
};

class TMMDSWaveIn : public TMMWaveIn {
public:
    explicit TMMDSWaveIn(QObject* owner = nullptr);
};
