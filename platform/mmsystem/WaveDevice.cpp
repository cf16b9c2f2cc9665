/*
 * Routes the listing and opening of sound devices to the pulse backend or the null device, and
 * puts the playback mix ahead of the capture sources. The chosen backend is the state these calls
 * share. Listing and opening ask CurrentWaveBackend anew, so under Auto the answer can change
 * between two calls. To open a numbered pulse device, the list is fetched again and the number
 * turned into the server's name.
 */
#include "platform/mmsystem/WaveDevice.h"

#include "platform/mmsystem/MixerDevice.h"
#include "platform/mmsystem/NullWaveDevice.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/PulseWaveDevice.h"

#include <atomic>

namespace {

std::atomic<TWaveBackend> gBackend{TWaveBackend::Auto};

// The server's name of the device of that number, or of the default one.
QString Pick(const std::vector<TWaveDeviceInfo>& list, int deviceId, const QString& defaultName) {
    if (deviceId < 0)
        return defaultName;
    // With two devices, 0 and 1 pass and 2 throws.
    if (deviceId >= int(list.size()))
        throw EWaveDeviceError("The sound device does not exist");
    return list[deviceId].Name;
}

} // namespace

void SetWaveBackend(TWaveBackend backend) {
    gBackend = backend;
}

TWaveBackend CurrentWaveBackend() {
    const TWaveBackend backend = gBackend;
    if (backend != TWaveBackend::Auto)
        return backend;
    // The outcome is not stored in gBackend, so Auto probes the server on each call and callers
    // never get Auto back.
    return PulseServerAvailable() ? TWaveBackend::Pulse : TWaveBackend::Null;
}

std::vector<TWaveDeviceInfo> WaveOutDevices() {
    if (CurrentWaveBackend() == TWaveBackend::Pulse)
        return PulseSinks();
    return {{QStringLiteral("null"), QStringLiteral("Null Output"), false}};
}

std::vector<TWaveDeviceInfo> WaveInDevices() {
    // The mix must stay first: OpenWaveInDevice treats 0 as the mix and takes one off higher
    // numbers.
    std::vector<TWaveDeviceInfo> list{{QStringLiteral("mix"), TPlaybackMix::ProductName(), true}};
    if (CurrentWaveBackend() == TWaveBackend::Pulse) {
        const std::vector<TWaveDeviceInfo> sources = PulseSources();
        list.insert(list.end(), sources.begin(), sources.end());
    } else {
        list.push_back({QStringLiteral("null"), QStringLiteral("Null Input"), false});
    }
    return list;
}

std::unique_ptr<TWaveOutDevice> OpenWaveOutDevice(int deviceId, const TWaveDeviceFormat& format,
                                                  int bufferSize, int numBuffers) {
    if (CurrentWaveBackend() == TWaveBackend::Null)
        return std::make_unique<TNullWaveOut>(format, bufferSize, numBuffers);
    // A negative number needs no list, so the server is not asked for its sinks.
    const QString sink = Pick(deviceId < 0 ? std::vector<TWaveDeviceInfo>() : PulseSinks(), deviceId,
                              QStringLiteral("@DEFAULT_SINK@"));
    return OpenPulseWaveOut(sink, format, bufferSize, numBuffers);
}

std::unique_ptr<TWaveInDevice> OpenWaveInDevice(int deviceId, const TWaveDeviceFormat& format, int bufferSize,
                                                int numBuffers, bool defaultMonitor) {
    // Device 0 records what the mixer's multiplexer chose: the mix, or a source that is
    // still there.
    if (deviceId == 0 && RecordingSource() != QLatin1String("mix")) {
        const std::vector<TWaveDeviceInfo> list = WaveInDevices();
        // Starts at 1 to pass over the mix and stops at the first match. If no name matches,
        // deviceId stays 0 and the mix is opened below.
        for (std::size_t i = 1; i < list.size() && deviceId == 0; ++i)
            if (list[i].Name == RecordingSource())
                deviceId = int(i);
    }
    if (deviceId == 0) {
        const TWaveDeviceFormat mix = TPlaybackMix::Format();
        // OpenPlaybackMixIn takes no format, so a differing request is refused here.
        if (format.SampleRate != mix.SampleRate || format.Channels != mix.Channels ||
            format.BitsPerSample != mix.BitsPerSample)
            throw EWaveDeviceError("The playback mix offers 44,100 Hz 16-bit stereo only");
        return OpenPlaybackMixIn();
    }
    // With mix, A and B listed, 2 means B and becomes 1, its index in PulseSources. A negative
    // number stays as it is and selects the default.
    if (deviceId > 0)
        --deviceId; // the sound server's (or the null) sources follow the mix
    if (CurrentWaveBackend() == TWaveBackend::Null)
        return std::make_unique<TNullWaveIn>(format);
    const QString source =
        Pick(deviceId < 0 ? std::vector<TWaveDeviceInfo>() : PulseSources(), deviceId,
             defaultMonitor ? QStringLiteral("@DEFAULT_MONITOR@") : QStringLiteral("@DEFAULT_SOURCE@"));
    return OpenPulseWaveIn(source, format, bufferSize, numBuffers);
}
