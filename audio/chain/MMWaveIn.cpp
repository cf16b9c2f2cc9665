#include "audio/chain/MMWaveIn.h"

#include "audio/chain/MMWaveOut.h"
#include "audio/wave/MMPCMSup.h"

#include <vector>

TMMWaveIn::TMMWaveIn(QObject* owner) : TMMDeviceComponent(owner) {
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

void TMMWaveIn::SetNumBuffers(int value) {
    if (value == FNumBuffers)
        return;
    Stop();
    FNumBuffers = value;
}

QString TMMWaveIn::ProductName() const {
    if (FDevice)
        return FDevice->ProductName();
    return DeviceProductName(WaveInDevices(), DeviceID);
}

std::int64_t TMMWaveIn::Position() const {
    return BytesToTimeFormat(FRecorded, GetPWaveFormat(), TimeFormat);
}

void TMMWaveIn::Open() {
    if (Opened())
        return;
    const TWaveDeviceFormat format = DeviceFormat(GetPWaveFormat());
    TMMDeviceComponent::Open();
    try {
        FDevice =
            OpenWaveInDevice(DeviceID, format, SafeBufferSize(), std::max(2, FNumBuffers), FDefaultMonitor);
    } catch (const EWaveDeviceError& e) {
        TMMCustomSoundComponent::Close();
        throw EMMError(e.what());
    }
    FPaused = false;
}

void TMMWaveIn::Close() {
    if (!Opened())
        return;
    Stop();
    FDevice.reset();
    TMMDeviceComponent::Close();
}

void TMMWaveIn::Start() {
    if (Started())
        return;
    if (!Opened())
        Open();
    FRecorded = 0;
    FDevice->Restart();
    TMMDeviceComponent::Start();
}

void TMMWaveIn::Pause() {
    if (!Started() || FPaused)
        return;
    FDevice->Pause();
    FPaused = true;
    TMMDeviceComponent::Pause();
}

void TMMWaveIn::Restart() {
    if (!FPaused)
        return;
    FDevice->Restart();
    FPaused = false;
    TMMDeviceComponent::Restart();
}

void TMMWaveIn::Interrupt() {
    if (FDevice)
        FDevice->Interrupt();
}

void TMMWaveIn::ThreadStopped() {
    FPaused = false;
    if (!FDevice)
        return;
    FDevice->Pause();
    FDevice->Flush();
}

void TMMWaveIn::Run() {
    std::vector<char> buffer(SafeBufferSize());
    TMMWaveHdr header;
    header.lpData = buffer.data();
    header.dwBufferLength = std::uint32_t(buffer.size());
    while (!Terminated()) {
        if (!FDevice->Read(buffer.data(), buffer.size()))
            return;
        header.dwBytesRecorded = header.dwBufferLength;
        FRecorded += header.dwBytesRecorded;
        Push(header);
    }
}

TMMDSWaveIn::TMMDSWaveIn(QObject* owner) : TMMWaveIn(owner) {
    FDefaultMonitor = true;
    SetNumBuffers(20);
    SetBufferSize(4096);
}
