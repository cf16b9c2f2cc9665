/*
 * Records in the chain's thread: Run reads one full buffer after another, adds its size to the
 * count behind Position and pushes it downstream. The component's wave format is the only store
 * for rate, bits and channels, so each setter rebuilds it from the new value and the two current
 * ones.
 */
#include "audio/chain/MMWaveIn.h"

#include "audio/wave/MMPCMSup.h"

#include <vector>

TMMWaveIn::TMMWaveIn(QObject* owner) : TMMWaveDeviceComponent(owner) {
    // The getters use the format without a null test, so one is set from the start.
    SetFormat(44100, 16, 2);
}

TMMWaveIn::~TMMWaveIn() {
    Shutdown();
}

void TMMWaveIn::SetFormat(int rate, int bits, int channels) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    SetPWaveFormat(&f);
}

int TMMWaveIn::SampleRate() const {
    return int(GetPWaveFormat()->nSamplesPerSec);
}

int TMMWaveIn::BitLength() const {
    return GetPWaveFormat()->wBitsPerSample;
}

TMMMode TMMWaveIn::Mode() const {
    return GetPWaveFormat()->nChannels == 1 ? mMono : mStereo;
}

void TMMWaveIn::SetSampleRate(int value) {
    SetFormat(value, BitLength(), Mode() == mMono ? 1 : 2);
}

void TMMWaveIn::SetBitLength(int value) {
    SetFormat(SampleRate(), value, Mode() == mMono ? 1 : 2);
}

void TMMWaveIn::SetMode(TMMMode value) {
    SetFormat(SampleRate(), BitLength(), value == mMono ? 1 : 2);
}

std::unique_ptr<TWaveDevice> TMMWaveIn::OpenDevice(const TWaveDeviceFormat& format, int bufferSize,
                                                   int numBuffers) {
    return OpenWaveInDevice(DeviceID, format, bufferSize, numBuffers, FDefaultMonitor);
}

void TMMWaveIn::Start() {
    if (Started())
        return;
    if (!Opened())
        Open();
    FRecorded = 0;
    Device()->Restart(); // an input device rests paused
    TMMWaveDeviceComponent::Start();
}

void TMMWaveIn::Run() {
    TWaveInDevice* device = Device();
    std::vector<char> buffer(SafeBufferSize());
    TMMWaveHdr header;
    header.lpData = buffer.data();
    // The same memory serves every buffer, so a receiver must copy what it wants to keep before
    // Push returns.
    header.dwBufferLength = std::uint32_t(buffer.size());
    while (!Terminated()) {
        if (!device->Read(buffer.data(), buffer.size())) {
            // An interrupted read also returns false but leaves no reason, so only a real failure
            // is reported.
            if (const QString why = device->Failure(); !why.isEmpty())
                RunFailed(why);
            return;
        }
        header.dwBytesRecorded = header.dwBufferLength;
        FRecorded += header.dwBytesRecorded;
        Push(header);
    }
}

TMMDSWaveIn::TMMDSWaveIn(QObject* owner) : TMMWaveIn(owner) {
    FDefaultMonitor = true;
    // Twenty buffers of 4,096 bytes make 81,920 bytes, about 464 ms in the initial format.
    SetNumBuffers(20);
    SetBufferSize(4096);
}
