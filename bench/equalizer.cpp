// Ten minutes of 44.1 kHz stereo WAV through the equalizer with its 16 bands raised and
// lowered, from file to file as the render window does, against sox applying 16
// equalizer effects at the same centres to the same file. Both must be as long as the input
// and raise and lower each band's centre as the bands say.

#include "audio/chain/MMEqualizer.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <cmath>

namespace {

constexpr int Seconds = 600;

QString Input() {
    return WorkPath("ten-minutes.wav");
}

std::vector<TMMEQBand> ActiveBands() {
    std::vector<TMMEQBand> bands = DefaultEqualizerBands();
    for (std::size_t n = 0; n < bands.size(); ++n)
        bands[n].Gain = n % 2 == 0 ? 6 : -6;
    return bands;
}

// sox's arguments for the same bands from the input to out.
QStringList SoxArguments(const QString& out) {
    QStringList args{Input(), out};
    for (const TMMEQBand& band : ActiveBands())
        // A band's half-height width: the octaves from its centre to its upper edge.
        args << "equalizer" << QString::number(band.f1)
             << QString::number(std::log2((band.f1 + band.f2 / 2) / band.f1)) + "o"
             << QString::number(band.Gain);
    return args;
}

void CheckLength(benchmark::State& state, const QString& who, const QString& wav) {
    const TSoundInfo info = TSoundInfo::Of(wav);
    Check(state, who + " wrote the input's ten minutes of 44100 Hz stereo (soxi)",
          info.Rate == 44100 && info.Channels == 2 && info.Frames == 44100LL * Seconds ? QString()
                                                                                       : info.Text());
}

// The gain in dB of processed over input at a frequency: their powers there (Goertzel's
// filter over Hann-windowed frames of 8,192 samples, each a few hertz wide) over twenty seconds
// of the left channel.
double GainDb(const TSamples& input, const TSamples& processed, double frequency) {
    constexpr int Frame = 8192;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 44100);
    auto power = [&](const TSamples& s) {
        double total = 0;
        for (std::int64_t start = 5 * 44100; start + Frame <= 25 * 44100 && start + Frame <= s.Frames();
             start += Frame) {
            double s1 = 0, s2 = 0;
            for (int i = 0; i < Frame; ++i) {
                const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / Frame);
                const double s0 = window * s.Values[std::size_t((start + i) * 2)] + coefficient * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            total += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        }
        return total;
    };
    return 10 * std::log10(std::max(power(processed), 1e-9) / std::max(power(input), 1e-9));
}

// What is wrong with an equalised sound (empty: nothing): at each band's centre its gain over
// the input must be the equalizer's designed response there, within tolerance dB.
QString ResponseProblem(const QString& wav, double tolerance) {
    static const TSamples input = TSamples::From(WavSamples(Input()), 2);
    const TSamples processed = TSamples::From(WavSamples(wav), 2);
    if (!processed.Ok)
        return "it does not decode";
    const std::vector<TMMEQBand> bands = ActiveBands();
    for (const TMMEQBand& band : bands) {
        const double measured = GainDb(input, processed, band.f1),
                     designed = EqualizerResponseDb(bands, band.f1);
        if (std::abs(measured - designed) > tolerance)
            return QString("%1 dB at %2 Hz, where %3 dB were designed")
                .arg(measured, 0, 'f', 1)
                .arg(band.f1, 0, 'f', 0)
                .arg(designed, 0, 'f', 1);
    }
    return {};
}

void BM_Equalizer(benchmark::State& state) {
    const QString out = WorkPath("ours.wav");
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMEqualizer eq;
        eq.SetInput(&source);
        eq.SetBands(ActiveBands());
        eq.OpenEngine();
        if (const QString error = PumpToWav(eq, out); !error.isEmpty())
            Fail(state, error);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (state.error_occurred())
        return;
    CheckLength(state, "the equalizer", out);
    // The designed response, but for the lowest bands, which the transform's resolution widens.
    Check(state, "the equalizer's output has the designed gain at each band's centre (within 2.5 dB)",
          ResponseProblem(out, 2.5));
}

void BM_SoxEqualizer(benchmark::State& state) {
    const QString out = WorkPath("peer.wav");
    RunPeerTool(state, "sox", SoxArguments(out), Input());
    if (state.error_occurred())
        return;
    CheckLength(state, "sox", out);
    // sox's filters spread wider than the equalizer's.
    Check(state, "sox's output has the designed gain at each band's centre (within 3 dB)",
          ResponseProblem(out, 3));
}

BENCHMARK(BM_Equalizer)->Apply(PeerTimed);
BENCHMARK(BM_SoxEqualizer)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeMusic(Input(), Seconds); },
                          .Pairs = {{"BM_Equalizer", "BM_SoxEqualizer", 1.0}}});
}
