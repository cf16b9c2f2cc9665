#pragma once
// The sound server backend of the sound devices, over libpulse's threaded main loop.

#include "platform/mmsystem/WaveDevice.h"

// Whether a sound server accepts a connection (none is started for it).
bool PulseServerAvailable();
std::vector<TWaveDeviceInfo> PulseSinks();
std::vector<TWaveDeviceInfo> PulseSources();

// The volume of a sink or a source by name ("@DEFAULT_SINK@" too), one value per channel
// on 0..65,535, where 65,535 is the server's 100 %. False when the server or the device
// does not answer; a write with another channel count than the device's is refused.
bool PulseVolume(bool sink, const QString& name, std::vector<std::uint32_t>& values);
bool SetPulseVolume(bool sink, const QString& name, const std::vector<std::uint32_t>& values);

// An empty name is the server's default sink or source.
std::unique_ptr<TWaveOutDevice> OpenPulseWaveOut(const QString& sink, const TWaveDeviceFormat& format,
                                                 int bufferSize, int numBuffers);
std::unique_ptr<TWaveInDevice> OpenPulseWaveIn(const QString& source, const TWaveDeviceFormat& format,
                                               int bufferSize, int numBuffers);
