#pragma once
// The equalizer stage of a chain: a list of bands (centre f1 and width f2 in Hz, gain in
// dB, enabled) shapes 16-bit PCM, mono or stereo, through a linear-phase FIR filter. The
// filter is designed at the stream's own rate from the bands' response (each band a
// raised-cosine bell on a logarithmic frequency scale, from f1^2 / (f1 + f2/2) up to
// f1 + f2/2, neighbouring bells adding up to a flat line), windowed to FFTLength - 1
// taps, and applied by overlap-add; its delay is taken out, so the output keeps the
// input's alignment and length. Filtering runs only while the engine is open and the
// stage is Enabled; otherwise, and for any other format, the bytes pass untouched. Bands,
// Enabled and the engine may change while the chain runs.

#include "audio/chain/MMDSPObj.h"
#include "audio/chain/MMEqualizerIni.h"
#include "audio/chain/MMFFT.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The designed bands: 16 at 0 dB, spread on a logarithmic scale from 30 Hz to 16 kHz,
// each reaching to its neighbours' centres.
std::vector<TMMEQBand> DefaultEqualizerBands();
// The bands' response in dB at a frequency (Hz).
double EqualizerResponseDb(const std::vector<TMMEQBand>& bands, double frequency);
// The FIR filter for the bands at a sample rate: fftLength - 1 taps (fftLength a power of
// two), symmetric around tap fftLength/2 - 1, shaped by the window.
std::vector<float> EqualizerKernel(const std::vector<TMMEQBand>& bands, double rate, int fftLength,
                                   int window);

class TMMEqualizer : public TMMDSPComponent {
public:
    explicit TMMEqualizer(QObject* owner = nullptr);
    ~TMMEqualizer() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    QString Title = QStringLiteral("16 Band Equalizer");

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    // A power of two from 64 to 65,536; other values are taken up to the next one.
    int FFTLength() const;
    void SetFFTLength(int value);
    int Window() const;
    void SetWindow(int value);
    // The rate the filter is designed for when the stream has no format of its own.
    int SampleRate() const;
    void SetSampleRate(int value);

    std::vector<TMMEQBand> Bands() const;
    void SetBands(std::vector<TMMEQBand> bands);
    int BandCount() const;
    // Band index out of range: a default band, and changes are ignored.
    TMMEQBand Band(int index) const;
    void SetBand(int index, const TMMEQBand& band);
    void SetGain(int index, double gain);

    // The filter engine: open filters, closed passes the sound on bit for bit.
    void OpenEngine() { FEngineWanted = true; }
    void CloseEngine() { FEngineWanted = false; }
    bool EngineOpen() const { return FEngineWanted; }

    // The section "EQ." + name of an ini file. Loading takes the section only when it
    // counts (see ReadEqualizerSection) and answers whether it did; an unreadable file
    // counts as one without the section and says why in error.
    bool LoadFromIni(const QString& fileName, const QString& name, QString* error = nullptr);
    // Writes the file whole or not at all, keeping its other sections.
    bool SaveToIni(const QString& fileName, const QString& name, QString* error = nullptr);

    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    class TEngine;

private:
    // What the stream holds for the filter: 16-bit PCM with one or two channels.
    int FilterChannels() const;
    void ResetStream();
    // Switches the engine to what is wanted, (re)designing it for the stream.
    void Follow(int channels);
    // Takes frames of the stream through the filter (or into the queue while the engine
    // is closed and the queue still drains).
    void Take(const char* data, std::uint32_t bytes);
    void EndOfInput();
    // Moves up to the buffer's length of queued bytes into it.
    void Deliver(PMMWaveHdr lpWaveHdr);
    std::size_t Queued() const { return FQueue.size() - FQueueStart; }

    mutable std::mutex FLock; // the bands and settings
    std::vector<TMMEQBand> FBands;
    int FFFTLength = 8192;
    int FWindow = fwHamming;
    int FSampleRate = 44100;
    std::atomic<unsigned> FVersion{1}; // an engine designed for none is at 0
    std::atomic<bool> FEnabled{true};
    std::atomic<bool> FEngineWanted{false};

    // The stream, in the chain's thread: the engine, the filtered samples not delivered
    // yet, and whether the input has ended.
    std::unique_ptr<TEngine> FEngine;
    std::vector<std::int16_t> FQueue;
    std::size_t FQueueStart = 0;
    bool FInputEnded = false;
    bool FPushed = false; // the stream comes pushed: its end is the stop
};
