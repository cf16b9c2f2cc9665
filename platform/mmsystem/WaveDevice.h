#pragma once
// Sound devices for the chain's wave output and wave input: PCM playback and capture with
// blocking, thread-driven calls (the chain's device threads call them). Two backends: a
// sound server reached through libpulse (PulseAudio or PipeWire's pulse server), and a
// null device paced by the runtime's clock, used when no sound server answers.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class EWaveDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Interleaved little-endian PCM: 8 bits unsigned, 16 bits signed.
struct TWaveDeviceFormat {
    int SampleRate = 44100;
    int Channels = 2;
    int BitsPerSample = 16;
    int BytesPerFrame() const { return Channels * BitsPerSample / 8; }
    std::int64_t BytesPerSecond() const { return std::int64_t(SampleRate) * BytesPerFrame(); }
};

struct TWaveDeviceInfo {
    QString Name;         // the server's name of the sink or source
    QString ProductName;  // what the user is shown
    bool Monitor = false; // a capture source that hears what a sink plays
};

// What output and input devices share. Every call but the blocking ones comes from the
// GUI thread; the blocking ones come from the device thread and return false once
// Interrupt was called, until Flush. Opening a device throws EWaveDeviceError; after that
// no call throws: a device that stops working (its sound server went away, its stream
// failed) says why in Failure, its blocking calls return false at once, and it stays
// failed until it is opened again.
class TWaveDevice {
public:
    virtual ~TWaveDevice() = default;
    virtual QString ProductName() const = 0;
    // Why the device no longer works; empty while it does.
    virtual QString Failure() const = 0;
    // Holds the device's clock (and what it plays or hears) until Restart.
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Drops whatever is queued and returns to the resting state: the byte count starts
    // again at 0, an output plays (not paused), an input hears nothing until Restart.
    virtual void Flush() = 0;
    // Makes blocking calls return false at once (from another thread).
    virtual void Interrupt() = 0;
};

class TWaveOutDevice : public TWaveDevice {
public:
    // Queues whole frames, waiting while the device holds all it asks for.
    virtual bool Write(const void* data, std::size_t bytes) = 0;
    // The bytes the device asks for now: what Write takes without waiting.
    virtual std::int64_t Writable() = 0;
    // Bytes played since opening or the last Flush, never more than were written.
    virtual std::int64_t Played() = 0;
    // Waits until Played() reaches bytes (at most what was written); a paused device waits
    // for Restart. A device that ran dry plays what it holds, however little.
    virtual bool WaitPlayed(std::int64_t bytes) = 0;
    // Nothing more follows: what is queued plays out even when it is less than the
    // device waits for before it starts.
    virtual void EndOfData() = 0;
};

class TWaveInDevice : public TWaveDevice {
public:
    // Fills the buffer with the next captured bytes, waiting until they are there. A new
    // device stays paused (hearing nothing) until Restart.
    virtual bool Read(void* data, std::size_t bytes) = 0;
};

enum class TWaveBackend { Auto, Pulse, Null };
// Auto takes the sound server when one answers, else the null device.
void SetWaveBackend(TWaveBackend backend);
// The backend that a device opened now would get.
TWaveBackend CurrentWaveBackend();

std::vector<TWaveDeviceInfo> WaveOutDevices();
// Capture sources: first the playback mix of this process ("Wave Out Mix", see
// PlaybackMix.h), then the sound server's sources with the sinks' monitors among them (or
// the null input).
std::vector<TWaveDeviceInfo> WaveInDevices();

// DeviceId indexes the lists above; -1 is the default device. Device 0 records the source
// the mixer's multiplexer chose (MixerDevice.h), the playback mix unless it chose another. The device buffers
// numBuffers buffers of bufferSize bytes. A capture of the default device with
// defaultMonitor hears what the default sink plays.
std::unique_ptr<TWaveOutDevice> OpenWaveOutDevice(int deviceId, const TWaveDeviceFormat& format,
                                                  int bufferSize, int numBuffers);
std::unique_ptr<TWaveInDevice> OpenWaveInDevice(int deviceId, const TWaveDeviceFormat& format, int bufferSize,
                                                int numBuffers, bool defaultMonitor = false);
