#pragma once
// The wave output: plays what the chain above it delivers on a sound device, which holds
// NumBuffers buffers and is fed whenever it asks for more, and pushes each buffer
// downstream once it has been heard (to the meters). At the end of the data it plays out
// what is queued and stops itself. A device that fails ends the run with its reason in
// LastError.

#include "audio/chain/MMWaveDevice.h"

enum TMMCallBackMode { cmWindow, cmCallBack, cmThread };

class TMMWaveOut : public TMMWaveDeviceComponent {
public:
    explicit TMMWaveOut(QObject* owner = nullptr);
    ~TMMWaveOut() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    bool Mapped = true;
    // Every mode delivers the events in the GUI thread.
    TMMCallBackMode CallBackMode = cmThread;
    // Filled into the loop record of every buffer pulled.
    bool Looping = false;
    int LoopCount = 0;

    // What has been played since the start, in TimeFormat units; 0 when stopped.
    std::int64_t Position() const;
    TWaveOutDevice* Device() const { return static_cast<TWaveOutDevice*>(WaveDevice()); }

    // Stops, drops what is queued and starts counting from 0 again.
    void Reset() override;

protected:
    std::unique_ptr<TWaveDevice> OpenDevice(const TWaveDeviceFormat& format, int bufferSize,
                                            int numBuffers) override;
    std::vector<TWaveDeviceInfo> Devices() const override { return WaveOutDevices(); }
    void Run() override;
};
