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
#include <complex>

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

// A band's width for sox: the octaves from its centre to its upper edge.
double Octaves(const TMMEQBand& band) {
    return std::log2((band.f1 + band.f2 / 2) / band.f1);
}

// sox's arguments for the same bands from the input to out.
QStringList SoxArguments(const QString& out) {
    QStringList args{Input(), out};
    for (const TMMEQBand& band : ActiveBands())
        args << "equalizer" << QString::number(band.f1) << QString::number(Octaves(band)) + "o"
             << QString::number(band.Gain);
    return args;
}

// The response in dB at a frequency of sox's equalizer effects for the bands: one peaking
// filter of the audio EQ cookbook per band, as wide as sox was told, one after the other.
// Their shapes differ from the equalizer's (they overlap further), so sox is held to its own.
double SoxResponseDb(const std::vector<TMMEQBand>& bands, double frequency) {
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * frequency / 44100);
    double db = 0;
    for (const TMMEQBand& band : bands) {
        const double a = std::pow(10, band.Gain / 40), w0 = 2 * M_PI * band.f1 / 44100;
        const double alpha = std::sin(w0) * std::sinh(std::log(2) / 2 * Octaves(band) * w0 / std::sin(w0));
        const double c = 2 * std::cos(w0);
        const std::complex<double> numerator = (1 + alpha * a) - c * z + (1 - alpha * a) * z * z;
        const std::complex<double> denominator = (1 + alpha / a) - c * z + (1 - alpha / a) * z * z;
        db += 20 * std::log10(std::abs(numerator / denominator));
    }
    return db;
}

void CheckLength(benchmark::State& state, const QString& who, const QString& wav) {
    const TSoundInfo info = TSoundInfo::Of(wav);
    Check(state, who + " wrote the input's ten minutes of 44100 Hz stereo (soxi)",
          info.Rate == 44100 && info.Channels == 2 && info.Frames == 44100LL * Seconds ? QString()
                                                                                       : info.Text());
}

// The gain in dB of processed over input at a frequency: their powers there (Goertzel's
// filter over Hann-windowed frames of 32,768 samples, narrow enough at the lowest bands, a few
// hertz apart, to show the response at their centres rather than around them) over twenty
// seconds of the left channel.
double GainDb(const TSamples& input, const TSamples& processed, double frequency) {
    constexpr int Frame = 32768;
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
// the input must be the response there that the bands were given (by responseDb), within
// tolerance dB.
QString ResponseProblem(const QString& wav, double (*responseDb)(const std::vector<TMMEQBand>&, double),
                        double tolerance) {
    static const TSamples input = TSamples::From(WavSamples(Input()), 2);
    const TSamples processed = TSamples::From(WavSamples(wav), 2);
    if (!processed.Ok)
        return "it does not decode";
    const std::vector<TMMEQBand> bands = ActiveBands();
    for (const TMMEQBand& band : bands) {
        const double measured = GainDb(input, processed, band.f1), designed = responseDb(bands, band.f1);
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
          ResponseProblem(out, EqualizerResponseDb, 2.5));
}

void BM_SoxEqualizer(benchmark::State& state) {
    const QString out = WorkPath("peer.wav");
    RunPeerTool(state, "sox", SoxArguments(out), Input());
    if (state.error_occurred())
        return;
    CheckLength(state, "sox", out);
    Check(state, "sox's output has its filters' gain at each band's centre (within 1 dB)",
          ResponseProblem(out, SoxResponseDb, 1));
}

BENCHMARK(BM_Equalizer)->Apply(PeerTimed);
BENCHMARK(BM_SoxEqualizer)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeMusic(Input(), Seconds); },
                          .Pairs = {{"BM_Equalizer", "BM_SoxEqualizer", 1.0}}});
}
