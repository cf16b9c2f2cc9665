/*
 * Ties a sound device to the component's open, start, pause and stop states. Open remembers the
 * format the device was given, and Start compares it with the chain's present format to decide
 * whether the device must be replaced. The device exists only between Open and Close, so methods
 * that may run outside that span test the pointer first.
 */
#include "audio/chain/MMWaveDevice.h"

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

void TMMWaveDeviceComponent::SetNumBuffers(int value) {
    // Setting the same count again returns before Stop, so it does not break off the sound.
    if (value == FNumBuffers)
        return;
    Stop();
    FNumBuffers = value;
}

QString TMMWaveDeviceComponent::ProductName() const {
    if (FDevice)
        return FDevice->ProductName();
    const std::vector<TWaveDeviceInfo> list = Devices();
    // A negative number means the default device. An index beyond the list, or an empty list,
    // gives an empty name.
    if (DeviceID < 0)
        return DefaultDeviceIndex() < list.size() ? list[DefaultDeviceIndex()].ProductName : QString();
    return DeviceID < int(list.size()) ? list[DeviceID].ProductName : QString();
}

std::int64_t TMMWaveDeviceComponent::ToTimeFormat(std::int64_t bytes) const {
    const TWaveFormatEx* format = GetPWaveFormat();
    if (!format || TimeFormat == tfByte)
        return bytes;
    if (TimeFormat == tfSample)
        return bytes / std::max<std::int64_t>(1, format->nBlockAlign);
    // At 44,100 Hz, 16-bit stereo, 88,200 bytes are 22,050 samples or 500 ms. The divisor is kept
    // at 1 or more, so a zero field in the format cannot divide by zero.
    return bytes * 1000 / std::max<std::int64_t>(1, format->nAvgBytesPerSec);
}

void TMMWaveDeviceComponent::Open() {
    if (Opened())
        return;
    // Checked before the base class opens, so an unsuitable format throws while the component is
    // still closed.
    const TWaveDeviceFormat format = DeviceFormat(GetPWaveFormat());
    TMMDeviceComponent::Open();
    try {
        FDevice = OpenDevice(format, SafeBufferSize(), UsedNumBuffers());
        FDeviceFormat = format;
    } catch (const EWaveDeviceError& e) {
        // Takes back the open state, so that a failed device does not leave the component open
        // without one.
        TMMCustomSoundComponent::Close();
        throw EMMDeviceError(e.what());
    }
    FPaused = false;
}

void TMMWaveDeviceComponent::Start() {
    if (Started())
        return;
    if (FDevice) {
        const TWaveFormatEx* f = GetPWaveFormat();
        if (!f || int(f->nSamplesPerSec) != FDeviceFormat.SampleRate ||
            f->nChannels != FDeviceFormat.Channels || f->wBitsPerSample != FDeviceFormat.BitsPerSample ||
            !FDevice->Failure().isEmpty())
            Close();
    }
    TMMDeviceComponent::Start();
}

void TMMWaveDeviceComponent::Close() {
    if (!Opened())
        return;
    // The run must end before the device is released, because its thread works on that object.
    Stop();
    FDevice.reset();
    TMMDeviceComponent::Close();
}

void TMMWaveDeviceComponent::Pause() {
    if (!Started() || FPaused)
        return;
    FDevice->Pause();
    FPaused = true;
    TMMDeviceComponent::Pause();
}

void TMMWaveDeviceComponent::Restart() {
    if (!FPaused)
        return;
    FDevice->Restart();
    FPaused = false;
    TMMDeviceComponent::Restart();
}

void TMMWaveDeviceComponent::Interrupt() {
    // A wait on the device then returns false, which lets the run loop end.
    if (FDevice)
        FDevice->Interrupt();
}

void TMMWaveDeviceComponent::ThreadStopped() {
    FPaused = false;
    if (FDevice)
        FDevice->Flush();
}
