#include "audio/chain/MMWaveOut.h"

#include <deque>
#include <vector>

TWaveDeviceFormat DeviceFormat(const TWaveFormatEx* format) {
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nChannels < 1 ||
        format->nSamplesPerSec < 1)
        throw EMMError("The sound device needs PCM of 8 or 16 bits");
    TWaveDeviceFormat f;
    f.SampleRate = int(format->nSamplesPerSec);
    f.Channels = format->nChannels;
    f.BitsPerSample = format->wBitsPerSample;
    return f;
}

std::int64_t BytesToTimeFormat(std::int64_t bytes, const TWaveFormatEx* format, TMMTimeFormats timeFormat) {
    if (!format || timeFormat == tfByte)
        return bytes;
    if (timeFormat == tfSample)
        return bytes / std::max<std::int64_t>(1, format->nBlockAlign);
    return bytes * 1000 / std::max<std::int64_t>(1, format->nAvgBytesPerSec);
}

QString DeviceProductName(const std::vector<TWaveDeviceInfo>& list, int deviceId) {
    if (deviceId < 0)
        return list.empty() ? QString() : list.front().ProductName;
    return deviceId < int(list.size()) ? list[deviceId].ProductName : QString();
}

TMMWaveOut::TMMWaveOut(QObject* owner) : TMMDeviceComponent(owner) {}

TMMWaveOut::~TMMWaveOut() {
    Shutdown();
}

void TMMWaveOut::SetNumBuffers(int value) {
    if (value == FNumBuffers)
        return;
    Stop();
    FNumBuffers = value;
}

QString TMMWaveOut::ProductName() const {
    if (FDevice)
        return FDevice->ProductName();
    return DeviceProductName(WaveOutDevices(), DeviceID);
}

std::int64_t TMMWaveOut::Position() const {
    if (!FDevice || !Started())
        return 0;
    return BytesToTimeFormat(FDevice->Played(), GetPWaveFormat(), TimeFormat);
}

void TMMWaveOut::Open() {
    if (Opened())
        return;
    const TWaveDeviceFormat format = DeviceFormat(GetPWaveFormat());
    TMMDeviceComponent::Open();
    try {
        FDevice = OpenWaveOutDevice(DeviceID, format, SafeBufferSize(), std::max(2, FNumBuffers));
    } catch (const EWaveDeviceError& e) {
        TMMCustomSoundComponent::Close();
        throw EMMError(e.what());
    }
    FPaused = false;
}

void TMMWaveOut::Close() {
    if (!Opened())
        return;
    Stop();
    FDevice.reset();
    TMMDeviceComponent::Close();
}

void TMMWaveOut::Pause() {
    if (!Started() || FPaused)
        return;
    FDevice->Pause();
    FPaused = true;
    TMMDeviceComponent::Pause();
}

void TMMWaveOut::Restart() {
    if (!FPaused)
        return;
    FDevice->Restart();
    FPaused = false;
    TMMDeviceComponent::Restart();
}

void TMMWaveOut::Reset() {
    Stop();
    TMMDeviceComponent::Reset();
}

void TMMWaveOut::Interrupt() {
    if (FDevice)
        FDevice->Interrupt();
}

void TMMWaveOut::ThreadStopped() {
    if (!FDevice)
        return;
    FDevice->Flush();
    if (FPaused)
        FDevice->Restart();
    FPaused = false;
}

void TMMWaveOut::Run() {
    const int size = SafeBufferSize();
    const int count = std::max(2, FNumBuffers);
    const int align = std::max<int>(1, GetPWaveFormat()->nBlockAlign);
    std::vector<std::vector<char>> buffers(count, std::vector<char>(size));
    std::vector<TMMWaveHdr> headers(count);
    // Buffers on the device, oldest first, with the byte count at their end.
    std::deque<std::pair<int, std::int64_t>> queued;
    auto playedOut = [&] {
        const auto [index, end] = queued.front();
        if (!FDevice->WaitPlayed(end))
            return false;
        queued.pop_front();
        Push(headers[index]);
        return true;
    };
    TMMLoopRec loop;
    loop.dwLoop = Looping;
    loop.dwLoopCnt = LoopCount;
    loop.dwLooping = LoopCount;
    std::int64_t written = 0;
    int next = 0;
    for (bool more = true; more && !Terminated();) {
        if (int(queued.size()) == count) {
            if (!playedOut())
                return;
            continue;
        }
        TMMWaveHdr& header = headers[next];
        header.lpData = buffers[next].data();
        header.dwBufferLength = std::uint32_t(size);
        header.LoopRec = loop;
        more = Pull(header);
        loop = header.LoopRec;
        header.dwBytesRecorded -= header.dwBytesRecorded % align;
        if (header.dwBytesRecorded == 0)
            continue;
        if (!FDevice->Write(header.lpData, header.dwBytesRecorded))
            return;
        written += header.dwBytesRecorded;
        queued.emplace_back(next, written);
        next = (next + 1) % count;
    }
    if (Terminated())
        return;
    FDevice->EndOfData();
    while (!queued.empty())
        if (!playedOut())
            return;
}
