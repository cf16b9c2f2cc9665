// Converting a five-minute CD-quality WAV file through the converter component, the trigger
// and the wave file component, against the sox command doing the same conversion, in the
// same run: to IMA ADPCM at 22,050 Hz mono, and to 16-bit 22,050 Hz at high quality. Each
// result must be the format asked for, as long as the input, and sound like sox's.

#include "audio/acm/MMACMCvt.h"
#include "platform/mmsystem/AcmAdpcm.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

namespace {

constexpr int Seconds = 300;

QString Input() {
    return WorkPath("five-minutes.wav");
}

// What a conversion made: the format soxi reads, and its length.
void CheckConversion(benchmark::State& state, const QString& who, const QString& path,
                     const QString& encoding, int channels) {
    const TSoundInfo info = TSoundInfo::Of(path);
    Check(state, QString("%1 wrote %2 at 22050 Hz, %3 channel(s) (soxi)").arg(who, encoding).arg(channels),
          info.Rate == 22050 && info.Channels == channels && info.Encoding.contains(encoding) ? QString()
                                                                                              : info.Text());
    // IMA ADPCM ends on a whole block of up to 1,017 frames.
    Check(state, QString("%1's %2 file lasts the input's five minutes").arg(who, encoding),
          std::llabs(info.Frames - 22050LL * Seconds) <= 1017 ? QString() : info.Text());
}

// Our conversion, and its sound against sox's conversion of the same input (made beforehand:
// reference).
void Ours(benchmark::State& state, const TWaveFormatEx* to, TMMConvertQuality quality,
          const QString& encoding, int channels, const QString& reference) {
    const QString out = WorkPath("converter.wav");
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMACMConverter converter;
        converter.SetInput(&source);
        converter.SetQuality(quality);
        converter.SetPWaveFormat(to);
        if (const QString error = PumpToWav(converter, out); !error.isEmpty())
            Fail(state, error);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (state.error_occurred())
        return;
    CheckConversion(state, "the converter", out, encoding, channels);
    Check(state, QString("the converter's %1 file sounds like sox's").arg(encoding),
          SoundProblem(TSamples::From(WavSamples(WorkPath(reference)), channels),
                       TSamples::From(WavSamples(out), channels), 1017, 20, 64));
}

// The encodings as soxi names them.
const QString Ima = "IMA ADPCM", Pcm = "Signed Integer PCM";
// sox's options for each conversion, after the input and before the output.
const QStringList ToIma = {"-r", "22050", "-c", "1", "-e", "ima-adpcm"};
const QStringList RateHigh = {"-r", "22050"};
const QStringList RateHighEffect = {"rate", "-h"};

void Sox(benchmark::State& state, const QStringList& options, const QStringList& effects,
         const QString& encoding, int channels) {
    const QString out = WorkPath("sox.wav");
    RunPeerTool(state, "sox", QStringList{Input()} + options + QStringList{out} + effects, Input());
    if (!state.error_occurred())
        CheckConversion(state, "sox", out, encoding, channels);
}

void BM_ConverterToImaAdpcm(benchmark::State& state) {
    static const TWaveFormatBytes ima = ImaAdpcmFormat(22050, 1);
    Ours(state, reinterpret_cast<const TWaveFormatEx*>(ima.data()), cqLow, Ima, 1, "reference-ima.wav");
}

void BM_SoxToImaAdpcm(benchmark::State& state) {
    Sox(state, ToIma, {}, Ima, 1);
}

void BM_ConverterRateHigh(benchmark::State& state) {
    static const TWaveFormatEx to = Pcm16(2, 22050);
    Ours(state, &to, cqHigh, Pcm, 2, "reference-rate.wav");
}

void BM_SoxRateHigh(benchmark::State& state) {
    Sox(state, RateHigh, RateHighEffect, Pcm, 2);
}

// The input, and sox's conversions of it for the checks of ours.
bool Prepare() {
    return MakeMusic(Input(), Seconds) &&
           QProcess::execute("sox", QStringList{Input()} + ToIma +
                                        QStringList{WorkPath("reference-ima.wav")}) == 0 &&
           QProcess::execute("sox", QStringList{Input()} + RateHigh +
                                        QStringList{WorkPath("reference-rate.wav")} + RateHighEffect) == 0;
}

BENCHMARK(BM_ConverterToImaAdpcm)->Apply(PeerTimed);
BENCHMARK(BM_SoxToImaAdpcm)->Apply(PeerTimed);
BENCHMARK(BM_ConverterRateHigh)->Apply(PeerTimed);
BENCHMARK(BM_SoxRateHigh)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = Prepare,
                          .Pairs = {{"BM_ConverterToImaAdpcm", "BM_SoxToImaAdpcm", 1.0},
                                    {"BM_ConverterRateHigh", "BM_SoxRateHigh", 1.0}}});
}
