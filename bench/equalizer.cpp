// Ten minutes of 44.1 kHz stereo WAV through the equalizer with its 16 bands raised and
// lowered, from file to file as the render window does, against sox applying 16
// equalizer effects at the same centres to the same file.

#include "audio/chain/MMEqualizer.h"

#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("ten-minutes.wav");
}

std::vector<TMMEQBand> ActiveBands() {
    std::vector<TMMEQBand> bands = DefaultEqualizerBands();
    for (std::size_t n = 0; n < bands.size(); ++n)
        bands[n].Gain = n % 2 == 0 ? 6 : -6;
    return bands;
}

void BM_Equalizer(benchmark::State& state) {
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMEqualizer eq;
        eq.SetInput(&source);
        eq.SetBands(ActiveBands());
        eq.OpenEngine();
        const QString error = PumpToWav(eq, WorkDir->filePath("ours.wav"));
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
}

void BM_SoxEqualizer(benchmark::State& state) {
    QStringList args{Input(), WorkDir->filePath("peer.wav")};
    for (const TMMEQBand& band : ActiveBands())
        // A band's half-height width: the octaves from its centre to its upper edge.
        args << "equalizer" << QString::number(band.f1)
             << QString::number(std::log2((band.f1 + band.f2 / 2) / band.f1)) + "o"
             << QString::number(band.Gain);
    RunPeerTool(state, "sox", args, Input());
}

BENCHMARK(BM_Equalizer)->Apply(PeerTimed);
BENCHMARK(BM_SoxEqualizer)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeMusic(Input(), 600); },
                             {{"BM_Equalizer", "BM_SoxEqualizer", 1.0}});
}
