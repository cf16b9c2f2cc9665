#pragma once
// The sound server backend of the sound devices, over libpulse's threaded main loop.

#include "platform/mmsystem/WaveDevice.h"

// Whether a sound server accepts a connection (none is started for it).
bool PulseServerAvailable();
std::vector<TWaveDeviceInfo> PulseSinks();
std::vector<TWaveDeviceInfo> PulseSources();

// An empty name is the server's default sink or source.
std::unique_ptr<TWaveOutDevice> OpenPulseWaveOut(const QString& sink, const TWaveDeviceFormat& format,
                                                 int bufferSize, int numBuffers);
std::unique_ptr<TWaveInDevice> OpenPulseWaveIn(const QString& source, const TWaveDeviceFormat& format,
                                               int bufferSize, int numBuffers);
