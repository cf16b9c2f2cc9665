#include "platform/mmsystem/PulseWaveDevice.h"

#include "platform/runtime/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace {

constexpr const char* kClientName = "MP3 Tarnwick Burn";
// The longest single rest while waiting for the playback position.
constexpr std::int64_t kPulseMaxRestMs = 10;
// How long a call waits for the server to answer (a connection, a new stream, a pause, a
// query). A server held still (stopped, or a machine that no longer runs it) must not hold
// the caller, often the GUI thread, for ever; a busy one answers well within it.
constexpr pa_usec_t kAnswerUsec = 5 * PA_USEC_PER_SEC;

class TLoopLock {
public:
    explicit TLoopLock(pa_threaded_mainloop* loop) : FLoop(loop) { pa_threaded_mainloop_lock(FLoop); }
    ~TLoopLock() { pa_threaded_mainloop_unlock(FLoop); }
    TLoopLock(const TLoopLock&) = delete;
    TLoopLock& operator=(const TLoopLock&) = delete;

private:
    pa_threaded_mainloop* FLoop;
};

void SignalLoop(void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// A connection to the server with a main loop thread of its own.
class TPulseContext {
public:
    TPulseContext() {
        FLoop = pa_threaded_mainloop_new();
        if (!FLoop)
            throw EWaveDeviceError("Unable to start the sound server connection");
        FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), kClientName);
        pa_context_set_state_callback(
            FContext, [](pa_context*, void* loop) { SignalLoop(loop); }, FLoop);
        const bool started = pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                             pa_threaded_mainloop_start(FLoop) >= 0;
        if (!started || !WaitReady()) {
            const std::string error = "No sound server: " + Error().toStdString();
            Release();
            throw EWaveDeviceError(error);
        }
    }
    ~TPulseContext() { Release(); }
    TPulseContext(const TPulseContext&) = delete;
    TPulseContext& operator=(const TPulseContext&) = delete;

    pa_threaded_mainloop* Loop() const { return FLoop; }
    pa_context* Context() const { return FContext; }
    // Why the server failed the last request, or that it did not answer it in time.
    QString Error() const {
        return FAnswered ? QString::fromUtf8(pa_strerror(pa_context_errno(FContext)))
                         : QStringLiteral("the sound server does not answer");
    }
    // Waits (the loop locked) until done() holds or the server has had kAnswerUsec to answer;
    // false when it did not.
    template <class TDone> bool WaitFor(TDone done) {
        struct TDeadline {
            pa_threaded_mainloop* Loop;
            bool Passed = false;
        } deadline{FLoop};
        pa_time_event* timer = pa_context_rttime_new(
            FContext, pa_rtclock_now() + kAnswerUsec,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* d = static_cast<TDeadline*>(data);
                d->Passed = true;
                SignalLoop(d->Loop);
            },
            &deadline);
        while (!(FAnswered = done()) && !deadline.Passed && timer)
            pa_threaded_mainloop_wait(FLoop);
        if (timer)
            pa_threaded_mainloop_get_api(FLoop)->time_free(timer);
        return FAnswered;
    }
    // Waits (the loop locked) for an operation to end and lets go of it; false when it
    // failed or the server did not answer in time (the operation is then cancelled, and its
    // callback is not called).
    bool Finish(pa_operation* op) {
        if (!op)
            return false;
        if (!WaitFor([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }))
            pa_operation_cancel(op);
        const bool ok = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return ok;
    }

private:
    bool WaitReady() {
        TLoopLock lock(FLoop);
        WaitFor([this] {
            const pa_context_state_t state = pa_context_get_state(FContext);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        return pa_context_get_state(FContext) == PA_CONTEXT_READY;
    }
    void Release() {
        pa_threaded_mainloop_stop(FLoop);
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
        pa_threaded_mainloop_free(FLoop);
    }

    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    bool FAnswered = true;
};

pa_sample_spec SampleSpec(const TWaveDeviceFormat& format) {
    pa_sample_spec spec{};
    spec.format = format.BitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = std::uint32_t(format.SampleRate);
    spec.channels = std::uint8_t(format.Channels);
    if (!pa_sample_spec_valid(&spec) || (format.BitsPerSample != 8 && format.BitsPerSample != 16))
        throw EWaveDeviceError("The sound device does not take this format");
    return spec;
}

struct TDescriptionQuery {
    QString* Name;
    pa_threaded_mainloop* Loop;
};

// Takes the description of the sink or source a by-name query answers with.
template <class TInfo> void TakeDescription(pa_context*, const TInfo* i, int eol, void* data) {
    auto* q = static_cast<TDescriptionQuery*>(data);
    if (eol == 0 && i)
        *q->Name = QString::fromUtf8(i->description);
    SignalLoop(q->Loop);
}

// One stream of a device, made again from scratch by a flush. Every call but the
// constructor and the destructor is made with the loop locked. A playback stream asks for
// as much as its buffers hold in all, the server's share of it included, so that sound is
// heard that long after it is written.
class TPulseStream {
public:
    // A capture stream starts corked: it hears nothing until it is restarted.
    TPulseStream(const QString& device, const TWaveDeviceFormat& format, bool playback, int bufferSize,
                 int numBuffers)
        : Paused(!playback), FDevice(device.toUtf8()), FSpec(SampleSpec(format)), FPlayback(playback),
          FBufferSize(std::uint32_t(std::max(bufferSize, format.BytesPerFrame()))),
          FNumBuffers(std::uint32_t(std::max(numBuffers, 2))) {
        TLoopLock lock(Loop());
        Connect();
    }
    ~TPulseStream() {
        TLoopLock lock(Loop());
        Disconnect();
    }
    TPulseStream(const TPulseStream&) = delete;
    TPulseStream& operator=(const TPulseStream&) = delete;

    pa_threaded_mainloop* Loop() const { return FContext.Loop(); }
    pa_stream* Stream() const { return FStream; }
    const pa_sample_spec& Spec() const { return FSpec; }
    void Wait() { pa_threaded_mainloop_wait(Loop()); }

    void Connect() {
        FStream = pa_stream_new(FContext.Context(), FPlayback ? "Playback" : "Capture", &FSpec, nullptr);
        if (!FStream)
            throw EWaveDeviceError(("Unable to open the sound device: " + FContext.Error()).toStdString());
        pa_stream_set_state_callback(
            FStream, [](pa_stream*, void* loop) { SignalLoop(loop); }, Loop());
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = FBufferSize * FNumBuffers;
        // The server's own start level, its whole target: a stream that starts with less
        // than that on a sink whose buffer reaches further ahead makes the sink take back
        // what it has mixed, and sound is lost on the way.
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = FBufferSize;
        attr.fragsize = FBufferSize;
        const auto flags =
            pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                              PA_STREAM_ADJUST_LATENCY | (Paused ? PA_STREAM_START_CORKED : 0));
        const char* dev = FDevice.isEmpty() ? nullptr : FDevice.constData();
        int result;
        if (FPlayback) {
            pa_stream_set_write_callback(
                FStream, [](pa_stream*, size_t, void* loop) { SignalLoop(loop); }, Loop());
            pa_stream_set_underflow_callback(
                FStream,
                [](pa_stream*, void* self) {
                    static_cast<TPulseStream*>(self)->RanDry = true;
                    SignalLoop(static_cast<TPulseStream*>(self)->Loop());
                },
                this);
            pa_stream_set_started_callback(
                FStream,
                [](pa_stream*, void* self) {
                    static_cast<TPulseStream*>(self)->RanDry = false;
                    static_cast<TPulseStream*>(self)->Started = true;
                },
                this);
            result = pa_stream_connect_playback(FStream, dev, &attr, flags, nullptr, nullptr);
        } else {
            pa_stream_set_read_callback(
                FStream, [](pa_stream*, size_t, void* loop) { SignalLoop(loop); }, Loop());
            result = pa_stream_connect_record(FStream, dev, &attr, flags);
        }
        const bool ready =
            result >= 0 &&
            FContext.WaitFor([this] { return pa_stream_get_state(FStream) != PA_STREAM_CREATING; }) &&
            pa_stream_get_state(FStream) == PA_STREAM_READY && FindProductName();
        if (!ready) {
            const std::string error = "Unable to open the sound device: " + FContext.Error().toStdString();
            Disconnect();
            throw EWaveDeviceError(error);
        }
    }
    void Disconnect() {
        if (!FStream)
            return;
        pa_stream_set_state_callback(FStream, nullptr, nullptr);
        pa_stream_set_write_callback(FStream, nullptr, nullptr);
        pa_stream_set_read_callback(FStream, nullptr, nullptr);
        pa_stream_set_underflow_callback(FStream, nullptr, nullptr);
        pa_stream_set_started_callback(FStream, nullptr, nullptr);
        pa_stream_disconnect(FStream);
        pa_stream_unref(FStream);
        FStream = nullptr;
        RanDry = false;
        Started = false;
    }
    // Connects again from scratch; a server that is gone fails the stream.
    void Reconnect() {
        Disconnect();
        try {
            Connect();
        } catch (const EWaveDeviceError& e) {
            Fail(QString::fromUtf8(e.what()));
        }
    }
    // Whether the connection and the stream work; the first time they do not, it keeps why.
    bool Alive() {
        if (!FFailure.isEmpty())
            return false;
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext.Context())))
            Fail(QStringLiteral("The sound server went away (") + FContext.Error() + QStringLiteral(")"));
        else if (!FStream || pa_stream_get_state(FStream) != PA_STREAM_READY)
            Fail(QStringLiteral("The sound device failed (") + FContext.Error() + QStringLiteral(")"));
        return FFailure.isEmpty();
    }
    void Fail(const QString& why) {
        if (FFailure.isEmpty())
            FFailure = why;
        if (FStream)
            Disconnect();
    }
    QString Failure() const { return FFailure; }
    void Cork(bool cork) {
        Paused = cork;
        if (Alive() && !FContext.Finish(pa_stream_cork(
                           FStream, cork, [](pa_stream*, int, void* loop) { SignalLoop(loop); }, Loop())))
            Fail(QStringLiteral("The sound device failed (") + FContext.Error() + QStringLiteral(")"));
    }
    // A stream that ran dry and holds less than it waits for before it plays would never
    // move again on its own: it plays what it holds.
    void Unstick() {
        if (!RanDry || Paused || !Alive())
            return;
        RanDry = false;
        if (pa_operation* op = pa_stream_trigger(FStream, nullptr, nullptr))
            pa_operation_unref(op);
    }
    void Interrupt() {
        Interrupted = true;
        pa_threaded_mainloop_signal(Loop(), 0);
    }
    QString ProductName() const { return FProductName; }

    // Also kept atomic (besides the loop's lock) for checkers that cannot see that lock.
    std::atomic<bool> Interrupted{false};
    std::atomic<bool> Paused;
    std::atomic<bool> RanDry{false}; // an underrun, and no start since
    // The server has started to play the stream. Until then its clock, which libpulse runs on
    // from the stream's creation, tells of nothing heard: the server waits for its start
    // level, which a busy machine may reach (or a busy server act on) a second or more later.
    std::atomic<bool> Started{false};

private:
    // The description of the sink or source the stream went to (a default one included);
    // false when the server did not answer.
    bool FindProductName() {
        TDescriptionQuery query{&FProductName, Loop()};
        const char* device = pa_stream_get_device_name(FStream);
        if (!device)
            return true;
        pa_context* context = FContext.Context();
        return FContext.Finish(FPlayback ? pa_context_get_sink_info_by_name(
                                               context, device, TakeDescription<pa_sink_info>, &query)
                                         : pa_context_get_source_info_by_name(
                                               context, device, TakeDescription<pa_source_info>, &query));
    }

    TPulseContext FContext;
    QByteArray FDevice;
    pa_sample_spec FSpec;
    bool FPlayback;
    std::uint32_t FBufferSize, FNumBuffers;
    pa_stream* FStream = nullptr;
    QString FProductName;
    QString FFailure;
};

// What the sound server's output and input share: their stream, and how it pauses,
// restarts and leaves its waits.
template <class TInterface> class TPulseDevice : public TInterface {
public:
    TPulseDevice(const QString& device, const TWaveDeviceFormat& format, bool playback, int bufferSize,
                 int numBuffers)
        : FStream(device, format, playback, bufferSize, numBuffers) {}
    QString ProductName() const override { return FStream.ProductName(); }
    QString Failure() const override {
        TLoopLock lock(FStream.Loop());
        return FStream.Failure();
    }
    void Pause() override {
        TLoopLock lock(FStream.Loop());
        FStream.Cork(true);
    }
    void Restart() override {
        TLoopLock lock(FStream.Loop());
        FStream.Cork(false);
    }
    void Interrupt() override {
        TLoopLock lock(FStream.Loop());
        FStream.Interrupt();
    }

protected:
    TPulseStream FStream;
};

class TPulseWaveOut : public TPulseDevice<TWaveOutDevice> {
public:
    TPulseWaveOut(const QString& sink, const TWaveDeviceFormat& format, int bufferSize, int numBuffers)
        : TPulseDevice(sink, format, true, bufferSize, numBuffers), FBytesPerSecond(format.BytesPerSecond()),
          FFrame(std::size_t(format.BytesPerFrame())) {}

    // Writes as much as the server asks for, and waits for it to ask again.
    bool Write(const void* data, std::size_t bytes) override {
        TLoopLock lock(FStream.Loop());
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (bytes > 0) {
            if (FStream.Interrupted || !FStream.Alive())
                return false;
            const std::size_t room = WritableLocked();
            if (room == 0) {
                FStream.Wait();
                continue;
            }
            const std::size_t n = std::min(room, bytes);
            if (pa_stream_write(FStream.Stream(), p, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                FStream.Fail(QStringLiteral("The sound device failed"));
                return false;
            }
            p += n;
            bytes -= n;
            FWritten += std::int64_t(n);
        }
        FStream.Unstick();
        return true;
    }

    std::int64_t Writable() override {
        TLoopLock lock(FStream.Loop());
        return FStream.Alive() ? std::int64_t(WritableLocked()) : 0;
    }

    std::int64_t Played() override {
        TLoopLock lock(FStream.Loop());
        return PlayedLocked();
    }

    bool WaitPlayed(std::int64_t bytes) override {
        for (;;) {
            std::int64_t played;
            bool paused;
            {
                TLoopLock lock(FStream.Loop());
                if (FStream.Interrupted || !FStream.Alive())
                    return false;
                played = PlayedLocked();
                paused = FStream.Paused;
                if (played >= std::min(bytes, FWritten.load())) {
                    // The clock runs a little ahead of the sink: the end of the data has been
                    // heard only once the server says the stream ran out, or a close now would
                    // cut off its last milliseconds. Its answer, a failure or an interrupt wakes us.
                    if (bytes < FWritten || !FDraining || FDrained)
                        return true;
                    FStream.Wait();
                    continue;
                }
                FStream.Unstick();
            }
            const std::int64_t ms =
                paused
                    ? kPulseMaxRestMs
                    : std::clamp<std::int64_t>((bytes - played) * 1000 / FBytesPerSecond, 1, kPulseMaxRestMs);
            Sleep(unsigned(ms));
        }
    }

    void EndOfData() override {
        TLoopLock lock(FStream.Loop());
        if (!FStream.Alive())
            return;
        pa_operation* op = pa_stream_drain(
            FStream.Stream(),
            [](pa_stream*, int, void* self) {
                static_cast<TPulseWaveOut*>(self)->FDrained = true;
                SignalLoop(static_cast<TPulseWaveOut*>(self)->FStream.Loop());
            },
            this);
        if (op)
            pa_operation_unref(op);
        FDraining = op != nullptr;
    }

    void Flush() override {
        TLoopLock lock(FStream.Loop());
        FWritten = 0;
        FDraining = false;
        FDrained = false;
        FStream.Interrupted = false;
        FStream.Paused = false;
        if (FStream.Alive())
            FStream.Reconnect();
    }

private:
    // Whole frames of what the server asks for.
    std::size_t WritableLocked() const {
        const std::size_t room = pa_stream_writable_size(FStream.Stream());
        return room == std::size_t(-1) ? 0 : room - room % FFrame;
    }
    std::int64_t PlayedLocked() const {
        if (FDrained)
            return FWritten;
        pa_usec_t time = 0;
        if (!FStream.Started || !FStream.Stream() || pa_stream_get_time(FStream.Stream(), &time) < 0)
            return 0;
        const auto bytes = std::int64_t(pa_usec_to_bytes(time, &FStream.Spec()));
        return std::clamp<std::int64_t>(bytes, 0, FWritten.load());
    }

    std::int64_t FBytesPerSecond;
    std::size_t FFrame;
    std::atomic<std::int64_t> FWritten{0};
    std::atomic<bool> FDraining{false}, FDrained{false};
};

class TPulseWaveIn : public TPulseDevice<TWaveInDevice> {
public:
    TPulseWaveIn(const QString& source, const TWaveDeviceFormat& format, int bufferSize, int numBuffers)
        : TPulseDevice(source, format, false, bufferSize, numBuffers),
          FSilence(format.BitsPerSample == 8 ? 0x80 : 0) {}

    bool Read(void* data, std::size_t bytes) override {
        TLoopLock lock(FStream.Loop());
        auto* out = static_cast<std::uint8_t*>(data);
        while (bytes > 0) {
            if (FStream.Interrupted || !FStream.Alive())
                return false;
            if (FFragmentSize == 0) {
                if (pa_stream_readable_size(FStream.Stream()) == 0) {
                    FStream.Wait();
                    continue;
                }
                if (pa_stream_peek(FStream.Stream(), &FFragment, &FFragmentSize) < 0) {
                    FStream.Fail(QStringLiteral("The sound device failed"));
                    return false;
                }
                FFragmentRead = 0;
                if (FFragmentSize == 0)
                    continue;
            }
            const std::size_t n = std::min(bytes, FFragmentSize - FFragmentRead);
            if (FFragment) // a hole in the stream is silence
                std::memcpy(out, static_cast<const std::uint8_t*>(FFragment) + FFragmentRead, n);
            else
                std::memset(out, FSilence, n);
            out += n;
            bytes -= n;
            FFragmentRead += n;
            if (FFragmentRead == FFragmentSize)
                DropFragment();
        }
        return true;
    }

    void Flush() override {
        TLoopLock lock(FStream.Loop());
        DropFragment();
        FStream.Interrupted = false;
        FStream.Paused = true;
        if (FStream.Alive())
            FStream.Reconnect();
    }

private:
    void DropFragment() {
        if (FFragmentSize > 0 && FStream.Alive())
            pa_stream_drop(FStream.Stream());
        FFragment = nullptr;
        FFragmentSize = FFragmentRead = 0;
    }

    std::uint8_t FSilence;
    const void* FFragment = nullptr;
    std::size_t FFragmentSize = 0;
    std::size_t FFragmentRead = 0;
};

TWaveDeviceInfo Info(const pa_sink_info* i) {
    return {QString::fromUtf8(i->name), QString::fromUtf8(i->description), false};
}

TWaveDeviceInfo Info(const pa_source_info* i) {
    return {QString::fromUtf8(i->name), QString::fromUtf8(i->description),
            i->monitor_of_sink != PA_INVALID_INDEX};
}

// The sinks or the sources of the server, through the matching listing call.
template <class TInfo>
std::vector<TWaveDeviceInfo>
List(pa_operation* (*query)(pa_context*, void (*)(pa_context*, const TInfo*, int, void*), void*)) {
    struct TListing {
        std::vector<TWaveDeviceInfo> List;
        pa_threaded_mainloop* Loop;
    };
    TPulseContext context;
    TLoopLock lock(context.Loop());
    TListing listing{{}, context.Loop()};
    context.Finish(query(
        context.Context(),
        [](pa_context*, const TInfo* i, int eol, void* data) {
            auto* l = static_cast<TListing*>(data);
            if (eol == 0 && i)
                l->List.push_back(Info(i));
            SignalLoop(l->Loop);
        },
        &listing));
    return listing.List;
}

constexpr std::uint32_t kVolumeFullScale = 65535;

pa_volume_t ToPulse(std::uint32_t value) {
    return pa_volume_t(
        (std::uint64_t(std::min(value, kVolumeFullScale)) * PA_VOLUME_NORM + kVolumeFullScale / 2) /
        kVolumeFullScale);
}

std::uint32_t FromPulse(pa_volume_t volume) {
    const std::uint64_t value =
        (std::uint64_t(volume) * kVolumeFullScale + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
    return std::uint32_t(std::min<std::uint64_t>(value, kVolumeFullScale));
}

struct TVolumeQuery {
    pa_threaded_mainloop* Loop;
    bool Found = false;
    pa_cvolume Volume{};
};

template <class TInfo> void TakeVolume(pa_context*, const TInfo* i, int eol, void* data) {
    auto* q = static_cast<TVolumeQuery*>(data);
    if (eol == 0 && i) {
        q->Found = true;
        q->Volume = i->volume;
    }
    SignalLoop(q->Loop);
}

bool ReadVolume(TPulseContext& context, bool sink, const QByteArray& name, pa_cvolume& volume) {
    TVolumeQuery query{context.Loop()};
    context.Finish(sink ? pa_context_get_sink_info_by_name(context.Context(), name.constData(),
                                                           TakeVolume<pa_sink_info>, &query)
                        : pa_context_get_source_info_by_name(context.Context(), name.constData(),
                                                             TakeVolume<pa_source_info>, &query));
    volume = query.Volume;
    return query.Found;
}

} // namespace

bool PulseVolume(bool sink, const QString& name, std::vector<std::uint32_t>& values) {
    try {
        TPulseContext context;
        TLoopLock lock(context.Loop());
        pa_cvolume volume;
        if (!ReadVolume(context, sink, name.toUtf8(), volume))
            return false;
        values.assign(volume.channels, 0);
        for (unsigned c = 0; c < volume.channels; ++c)
            values[c] = FromPulse(volume.values[c]);
        return true;
    } catch (const EWaveDeviceError&) {
        return false;
    }
}

bool SetPulseVolume(bool sink, const QString& name, const std::vector<std::uint32_t>& values) {
    try {
        TPulseContext context;
        TLoopLock lock(context.Loop());
        const QByteArray device = name.toUtf8();
        pa_cvolume volume;
        if (!ReadVolume(context, sink, device, volume) || values.size() != volume.channels)
            return false;
        for (unsigned c = 0; c < volume.channels; ++c)
            volume.values[c] = ToPulse(values[c]);
        struct TDone {
            pa_threaded_mainloop* Loop;
            bool Ok = false;
        } done{context.Loop()};
        const auto finished = [](pa_context*, int success, void* data) {
            auto* d = static_cast<TDone*>(data);
            d->Ok = success != 0;
            SignalLoop(d->Loop);
        };
        context.Finish(sink ? pa_context_set_sink_volume_by_name(context.Context(), device.constData(),
                                                                 &volume, finished, &done)
                            : pa_context_set_source_volume_by_name(context.Context(), device.constData(),
                                                                   &volume, finished, &done));
        return done.Ok;
    } catch (const EWaveDeviceError&) {
        return false;
    }
}

bool PulseServerAvailable() {
    try {
        TPulseContext context;
        return true;
    } catch (const EWaveDeviceError&) {
        return false;
    }
}

std::vector<TWaveDeviceInfo> PulseSinks() {
    return List(pa_context_get_sink_info_list);
}

std::vector<TWaveDeviceInfo> PulseSources() {
    return List(pa_context_get_source_info_list);
}

std::unique_ptr<TWaveOutDevice> OpenPulseWaveOut(const QString& sink, const TWaveDeviceFormat& format,
                                                 int bufferSize, int numBuffers) {
    return std::make_unique<TPulseWaveOut>(sink, format, bufferSize, numBuffers);
}

std::unique_ptr<TWaveInDevice> OpenPulseWaveIn(const QString& source, const TWaveDeviceFormat& format,
                                               int bufferSize, int numBuffers) {
    return std::make_unique<TPulseWaveIn>(source, format, bufferSize, numBuffers);
}
