/*
 * Filters 16-bit mono or stereo PCM through an FIR filter whose curve is the sum of the band
 * gains, and passes other formats on untouched. Settings live behind FLock and raise FVersion;
 * each pull or push calls Follow, which copies them and rebuilds or redesigns the engine to match.
 * Take feeds samples to the engine, which filters long blocks by FFT, and its output gathers in
 * FQueue until Deliver fills a buffer. Raw input not yet given out is kept as well, so filtering
 * can end in mid-stream without losing frames.
 */
#include "audio/chain/MMEqualizer.h"

#include "audio/wave/MMPCMSup.h"
#include "platform/runtime/AtomicFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace {

constexpr int MinFFTLength = 64;
constexpr int MaxFFTLength = 65536;
constexpr double LowestBand = 30;
constexpr double HighestBand = 16000;
constexpr int DesignedBands = 16;

// How much of a band's gain applies at a frequency: 1 at the centre, falling along a
// raised cosine on a logarithmic scale to 0 at the band's edges.
double BandShape(const TMMEQBand& band, double frequency) {
    if (!(band.f1 > 0) || !(band.f2 > 0) || !(frequency > 0))
        return 0;
    // The log distance from the centre f1 to the upper edge f1 + f2/2; the lower edge lies as far
    // below. Halfway, at u = 0.5, the share is 0.5 * (1 + cos(pi/2)) = 0.5.
    const double span = std::log((band.f1 + band.f2 / 2) / band.f1);
    const double u = std::log(frequency / band.f1) / span;
    if (!(std::abs(u) < 1))
        return 0;
    return 0.5 * (1 + std::cos(std::numbers::pi * u));
}

int ClampFFTLength(int value) {
    return NextPowerOfTwo(std::clamp(value, MinFFTLength, MaxFFTLength));
}

} // namespace

std::vector<TMMEQBand> DefaultEqualizerBands() {
    // About 1.52: fifteen equal steps on the log scale from 30 to 16000 Hz. As the edges fall on
    // the neighbours' centres, the shares of two adjoining bands sum to 1 between their centres,
    // and equal gains give a flat curve there.
    const double ratio = std::pow(HighestBand / LowestBand, 1.0 / (DesignedBands - 1));
    std::vector<TMMEQBand> bands;
    for (int n = 0; n < DesignedBands; ++n) {
        const double centre = LowestBand * std::pow(ratio, n);
        // The upper edge at the next band's centre; the lower edge, as far below on the
        // logarithmic scale, at the previous one's.
        bands.push_back({centre, 2 * centre * (ratio - 1), 0, true});
    }
    return bands;
}

double EqualizerResponseDb(const std::vector<TMMEQBand>& bands, double frequency) {
    // Gains add up in dB; a non-finite gain is skipped, as one NaN would spoil the sum.
    double db = 0;
    for (const TMMEQBand& band : bands)
        if (band.Enabled && std::isfinite(band.Gain))
            db += band.Gain * BandShape(band, frequency);
    // Beyond what 16-bit sound can show either way.
    return std::clamp(db, -120.0, 60.0);
}

std::vector<float> EqualizerKernel(const std::vector<TMMEQBand>& bands, double rate, int fftLength,
                                   int window) {
    const int m = ClampFFTLength(fftLength);
    const TMMFFT fft(m);
    // The zero-phase response on the transform's grid, mirrored for a real result.
    std::vector<std::complex<float>> response(static_cast<std::size_t>(m));
    for (int k = 0; k <= m / 2; ++k) {
        // Bin k stands for k * rate / m Hz. The dB value becomes an amplitude factor: 20 dB gives
        // 10, -20 dB gives 0.1.
        const double gain = std::pow(10.0, EqualizerResponseDb(bands, k * rate / m) / 20);
        response[std::size_t(k)] = float(gain);
        // Bins 0 and m/2 are their own mirror images.
        if (k > 0 && k < m / 2)
            response[std::size_t(m - k)] = float(gain);
    }
    fft.Inverse(response.data());
    const int taps = m - 1;
    const int delay = m / 2 - 1;
    std::vector<float> kernel(static_cast<std::size_t>(taps));
    // Rotates the impulse so that its centre, index 0, lands on delay. With m = 4096, n = 0 reads
    // index 2049, n = 2047 index 0 and n = 4094 index 2047; index 2048, which has no mirror
    // partner, is left out. Dividing by m scales the inverse transform.
    for (int n = 0; n < taps; ++n)
        kernel[std::size_t(n)] =
            float(response[std::size_t((n - delay + m) % m)].real() / m * WindowValue(window, n, taps));
    return kernel;
}

// --- The filter engine ------------------------------------------------------------------

// Overlap-add with one complex transform for both channels: left in the real part, right
// in the imaginary part (a real filter keeps them apart). The first Delay frames of its
// output are the filter's delay and are dropped; the frames taken in but not yet given out
// are kept as they came, for a close in the middle of the stream.
class TMMEqualizer::TEngine {
public:
    // Block plus the Taps - 1 frames of filter tail fill the transform exactly, so nothing wraps
    // round. An fftLength of 4096 means 4095 taps, and a 16384-point transform then takes 12290
    // new frames per run.
    TEngine(int channels, int rate, int fftLength)
        : Channels(channels), Rate(rate), FFTLength(fftLength), Taps(fftLength - 1), Delay(fftLength / 2 - 1),
          Fft(NextPowerOfTwo(4 * Taps)), Block(Fft.Length() - Taps + 1), Spectrum(std::size_t(Fft.Length())),
          Work(std::size_t(Fft.Length())), Overlap(std::size_t(Taps - 1)), Skip(Delay) {}

    void Design(const std::vector<float>& kernel, unsigned version) {
        const int n = Fft.Length();
        std::fill(Spectrum.begin(), Spectrum.end(), std::complex<float>());
        // The 1/n factor scales the forward and inverse pair in Run. Overlap is left alone, so
        // after a redesign in mid-stream the old filter's tail still rings out.
        for (int i = 0; i < Taps; ++i)
            Spectrum[std::size_t(i)] = kernel[std::size_t(i)] / float(n);
        Fft.Forward(Spectrum.data());
        Version = version;
    }

    void Add(const std::int16_t* samples, std::size_t frames, std::vector<std::int16_t>& out) {
        Raw.insert(Raw.end(), samples, samples + frames * std::size_t(Channels));
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int16_t* s = samples + i * std::size_t(Channels);
            Work[std::size_t(Filled++)] = {s[0] / 32768.0f, Channels == 2 ? s[1] / 32768.0f : 0.0f};
            if (Filled == Block)
                Run(Block, out);
        }
    }

    // The end of the stream: what is still inside comes out.
    void Flush(std::vector<std::int16_t>& out) { Run(Fft.Length(), out); }

    // The frames taken in but not given out, as they came.
    void TakeRaw(std::vector<std::int16_t>& out) {
        // RawStart marks the first sample not yet given out, so the filtered output and this
        // remainder join without a gap or a repeat.
        out.insert(out.end(), Raw.begin() + std::ptrdiff_t(RawStart), Raw.end());
        Raw.clear();
        RawStart = 0;
    }

    // Members are initialised in declaration order: Taps must stand before Fft, and Fft before
    // Block and the vectors sized from it.
    const int Channels, Rate, FFTLength, Taps, Delay;
    unsigned Version = 0;

private:
    // Filters the Filled frames of the block and gives out up to count frames of the result.
    void Run(int count, std::vector<std::int16_t>& out) {
        const int n = Fft.Length();
        // Past Filled, Work still holds the results of the last run; the zeros also make room for
        // the filter's tail.
        std::fill(Work.begin() + Filled, Work.end(), std::complex<float>());
        Fft.Forward(Work.data());
        auto* w = reinterpret_cast<float*>(Work.data());
        const auto* h = reinterpret_cast<const float*>(Spectrum.data());
        for (int k = 0; k < n; ++k) {
            const float a = w[2 * k], b = w[2 * k + 1], c = h[2 * k], d = h[2 * k + 1];
            w[2 * k] = a * c - b * d;
            w[2 * k + 1] = a * d + b * c;
        }
        Fft.Inverse(Work.data());
        for (int i = 0; i < Taps - 1; ++i)
            Work[std::size_t(i)] += Overlap[std::size_t(i)];
        // The Taps - 1 frames past Block belong to the following block; the next Run adds them in.
        std::copy(Work.begin() + Block, Work.end(), Overlap.begin());
        Filled = 0;
        // Stops at the number of frames taken in, so output and input lengths match. With Delay
        // 2047 and Block 12290 the first run drops 2047 frames and gives out 10243, leaving 2047
        // raw frames pending.
        for (int i = 0; i < count && RawStart < Raw.size(); ++i) {
            if (Skip > 0) {
                --Skip;
                continue;
            }
            out.push_back(Sample(Work[std::size_t(i)].real()));
            if (Channels == 2)
                out.push_back(Sample(Work[std::size_t(i)].imag()));
            RawStart += std::size_t(Channels);
        }
        // Erased once more than half is used up, so that the cost of moving the rest stays low.
        if (RawStart > Raw.size() / 2) {
            Raw.erase(Raw.begin(), Raw.begin() + std::ptrdiff_t(RawStart));
            RawStart = 0;
        }
    }

    static std::int16_t Sample(float value) {
        // A full-scale 1.0 becomes 32768 and is held at 32767 instead of wrapping to a negative
        // value.
        return std::int16_t(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
    }

    TMMFFT Fft;
    const int Block;
    std::vector<std::complex<float>> Spectrum, Work, Overlap;
    int Filled = 0;
    int Skip;
    std::vector<std::int16_t> Raw;
    std::size_t RawStart = 0;
};

// --- The component ----------------------------------------------------------------------

TMMEqualizer::TMMEqualizer(QObject* owner) : TMMDSPComponent(owner), FBands(DefaultEqualizerBands()) {}

TMMEqualizer::~TMMEqualizer() = default;

int TMMEqualizer::FFTLength() const {
    std::lock_guard lock(FLock);
    return FFFTLength;
}

void TMMEqualizer::SetFFTLength(int value) {
    // The setters work under FLock and raise FVersion, which makes Follow redesign the filter; a
    // new FFT length makes it replace the engine.
    std::lock_guard lock(FLock);
    FFFTLength = ClampFFTLength(value);
    ++FVersion;
}

int TMMEqualizer::Window() const {
    std::lock_guard lock(FLock);
    return FWindow;
}

void TMMEqualizer::SetWindow(int value) {
    std::lock_guard lock(FLock);
    FWindow = value;
    ++FVersion;
}

int TMMEqualizer::SampleRate() const {
    std::lock_guard lock(FLock);
    return FSampleRate;
}

void TMMEqualizer::SetSampleRate(int value) {
    std::lock_guard lock(FLock);
    FSampleRate = value;
    ++FVersion;
}

std::vector<TMMEQBand> TMMEqualizer::Bands() const {
    std::lock_guard lock(FLock);
    return FBands;
}

void TMMEqualizer::SetBands(std::vector<TMMEQBand> bands) {
    std::lock_guard lock(FLock);
    FBands = std::move(bands);
    ++FVersion;
}

int TMMEqualizer::BandCount() const {
    std::lock_guard lock(FLock);
    return int(FBands.size());
}

TMMEQBand TMMEqualizer::Band(int index) const {
    std::lock_guard lock(FLock);
    return index >= 0 && index < int(FBands.size()) ? FBands[std::size_t(index)] : TMMEQBand{};
}

void TMMEqualizer::SetBand(int index, const TMMEQBand& band) {
    std::lock_guard lock(FLock);
    // An index out of range is ignored and the version stays, so nothing is redesigned.
    if (index < 0 || index >= int(FBands.size()))
        return;
    FBands[std::size_t(index)] = band;
    ++FVersion;
}

void TMMEqualizer::SetGain(int index, double gain) {
    std::lock_guard lock(FLock);
    if (index < 0 || index >= int(FBands.size()))
        return;
    FBands[std::size_t(index)].Gain = gain;
    ++FVersion;
}

bool TMMEqualizer::LoadFromIni(const QString& fileName, const QString& name, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Parsed into a local preset first: if the section cannot be read, the settings stay as they
    // were and error is not written.
    TMMEQPreset preset;
    if (!ReadEqualizerSection(file.readAll(), name, preset))
        return false;
    std::lock_guard lock(FLock);
    FFFTLength = ClampFFTLength(preset.FFTLength);
    FSampleRate = preset.SampleRate;
    FWindow = preset.Window;
    FBands = std::move(preset.Bands);
    ++FVersion;
    return true;
}

bool TMMEqualizer::SaveToIni(const QString& fileName, const QString& name, QString* error) {
    QByteArray text;
    QFile file(fileName);
    if (file.exists()) {
        // An existing file that cannot be opened ends the save, as writing on would lose its other
        // content.
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        text = file.readAll();
        file.close();
    }
    TMMEQPreset preset;
    {
        // Copied in a scope of its own, so that the file is written without holding FLock, which
        // the audio path needs in Follow.
        std::lock_guard lock(FLock);
        preset = {FFFTLength, FSampleRate, FWindow, FBands};
    }
    return WriteFileAtomically(
        fileName, ReplaceEqualizerSection(text, name, EqualizerSectionText(name, preset)), error);
}

int TMMEqualizer::FilterChannels() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    // A result of 0 tells the callers not to filter; 16-bit stereo must have blocks of 4 bytes,
    // mono of 2.
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM || f->wBitsPerSample != 16 ||
        (f->nChannels != 1 && f->nChannels != 2) || f->nBlockAlign != 2 * f->nChannels)
        return 0;
    return f->nChannels;
}

void TMMEqualizer::ResetStream() {
    FEngine.reset();
    FQueue.clear();
    FQueueStart = 0;
    FInputEnded = false;
    FPushed = false;
}

void TMMEqualizer::Follow(int channels) {
    const TWaveFormatEx* f = GetPWaveFormat();
    int rate = f && channels > 0 ? int(f->nSamplesPerSec) : 0;
    std::vector<TMMEQBand> bands;
    int fftLength = 0, window = 0;
    unsigned version = 0;
    {
        // Copies the settings under the lock; the kernel is designed after it is released, so
        // setters need not wait for that.
        std::lock_guard lock(FLock);
        if (rate <= 0)
            rate = FSampleRate;
        bands = FBands;
        fftLength = FFFTLength;
        window = FWindow;
        version = FVersion;
    }
    const bool wanted = FEngineWanted && FEnabled && channels > 0 && rate > 0;
    // New gains or a new window just redesign the filter below; a change of channels, rate or FFT
    // length replaces the engine, and switching off drops it.
    if (FEngine && (!wanted || FEngine->Channels != channels || FEngine->Rate != rate ||
                    FEngine->FFTLength != fftLength)) {
        // What was taken in and not given out yet goes on as it came.
        FEngine->TakeRaw(FQueue);
        FEngine.reset();
    }
    if (wanted && !FEngine)
        FEngine = std::make_unique<TEngine>(channels, rate, fftLength);
    if (FEngine && FEngine->Version != version)
        FEngine->Design(EqualizerKernel(bands, rate, fftLength, window), version);
}

void TMMEqualizer::Take(const char* data, std::uint32_t bytes) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(data);
    // Without an engine the samples still join the queue, behind filtered ones waiting there, so
    // the order holds.
    if (FEngine)
        FEngine->Add(samples, bytes / std::uint32_t(2 * FEngine->Channels), FQueue);
    else
        FQueue.insert(FQueue.end(), samples, samples + bytes / 2);
}

void TMMEqualizer::EndOfInput() {
    FInputEnded = true;
    if (FEngine) {
        // Flush comes first, as it uses up the raw frames it gives out; TakeRaw then adds just
        // what is left.
        FEngine->Flush(FQueue);
        FEngine->TakeRaw(FQueue);
        FEngine.reset();
    }
}

void TMMEqualizer::Deliver(PMMWaveHdr lpWaveHdr) {
    // Cut to multiples of 4 bytes, one stereo frame: room for 1023 bytes takes 510 samples, which
    // are 1020 bytes.
    const std::size_t samples = std::min<std::size_t>(Queued(), lpWaveHdr->dwBufferLength / 4 * 2);
    std::memcpy(lpWaveHdr->lpData, FQueue.data() + FQueueStart, samples * 2);
    lpWaveHdr->dwBytesRecorded = std::uint32_t(samples * 2);
    FQueueStart += samples;
    if (FQueueStart == FQueue.size()) {
        FQueue.clear();
        FQueueStart = 0;
    } else if (FQueueStart > FQueue.size() / 2) {
        FQueue.erase(FQueue.begin(), FQueue.begin() + std::ptrdiff_t(FQueueStart));
        FQueueStart = 0;
    }
}

void TMMEqualizer::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    const int channels = FilterChannels();
    if (!FEngine && Queued() == 0 && !FInputEnded) {
        Follow(channels);
        if (!FEngine) {
            TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
            return;
        }
    }
    Follow(channels);
    // Whole frames of both channels, however many the buffer holds.
    const std::uint32_t frame = std::uint32_t(2 * std::max(channels, 1));
    const std::uint32_t wanted = lpWaveHdr->dwBufferLength - lpWaveHdr->dwBufferLength % frame;
    std::vector<char> buffer(wanted);
    // The engine gives nothing until a block is full, so one call may pull many times. At 12290
    // frames a block, 2048-byte stereo buffers of 512 frames take 25 pulls before the first
    // output.
    while (Queued() * 2 < wanted && !FInputEnded) {
        TMMWaveHdr header;
        header.lpData = buffer.data();
        header.dwBufferLength = wanted;
        header.dwUser = lpWaveHdr->dwUser;
        // A looping source counts in LoopRec, so the record goes up with the local header and
        // comes back to the caller's.
        header.LoopRec = lpWaveHdr->LoopRec;
        bool more = false;
        TMMDSPComponent::BufferLoad(&header, more);
        lpWaveHdr->LoopRec = header.LoopRec;
        const std::uint32_t got = header.dwBytesRecorded - header.dwBytesRecorded % frame;
        if (got > 0)
            Take(buffer.data(), got);
        // The end of input flushes the engine and ends the loop. An empty pull with more promised
        // leaves it too, so it cannot spin, and the caller gets what is queued.
        if (!more)
            EndOfInput();
        else if (got == 0)
            break;
    }
    Deliver(lpWaveHdr);
    // Input may have ended while samples still wait, so more is promised until the queue is empty.
    MoreBuffers = !(FInputEnded && Queued() == 0);
}

void TMMEqualizer::BufferReady(PMMWaveHdr lpWaveHdr) {
    const int channels = FilterChannels();
    if (!FEngine && Queued() == 0) {
        Follow(channels);
        if (!FEngine) {
            TMMDSPComponent::BufferReady(lpWaveHdr);
            return;
        }
    }
    Follow(channels);
    FPushed = true;
    const std::uint32_t frame = std::uint32_t(2 * std::max(channels, 1));
    Take(lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded - lpWaveHdr->dwBytesRecorded % frame);
    // What is ready goes on in buffers as large as the one that came.
    std::vector<char> buffer(lpWaveHdr->dwBufferLength);
    // Less than a full buffer waits for the next push or for Stop. Below 4 bytes Deliver moves
    // nothing, and the loop would not end.
    while (Queued() * 2 >= lpWaveHdr->dwBufferLength && lpWaveHdr->dwBufferLength >= 4) {
        TMMWaveHdr header = *lpWaveHdr;
        header.lpData = buffer.data();
        Deliver(&header);
        TMMDSPComponent::BufferReady(&header);
    }
}

void TMMEqualizer::Open() {
    TMMDSPComponent::Open();
    ResetStream();
}

void TMMEqualizer::Close() {
    TMMDSPComponent::Close();
    ResetStream();
}

void TMMEqualizer::Start() {
    TMMDSPComponent::Start();
    ResetStream();
}

void TMMEqualizer::Stop() {
    // A pushed stream ends here: what is still inside goes on before the stop does.
    if (FPushed) {
        EndOfInput();
        // The 4 spare bytes make up for Deliver's rounding: 3 mono samples are 6 bytes, which
        // would carry only 2 of them, while 10 bytes carry all 3.
        std::vector<char> buffer(Queued() * 2 + 4);
        TMMWaveHdr header;
        header.lpData = buffer.data();
        header.dwBufferLength = std::uint32_t(buffer.size());
        Deliver(&header);
        if (header.dwBytesRecorded > 0)
            TMMDSPComponent::BufferReady(&header);
    }
    TMMDSPComponent::Stop();
    // Clears FPushed as well, so a second Stop does not flush again.
    ResetStream();
}
