// Decoding a five-minute stereo 7-coefficient ADPCM WAV made by sox through the ADPCM
// converter and the trigger into a 16-bit WAV, against sox decoding the same file.

#include "audio/acm/MMADCvt.h"

#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes-adpcm.wav");
}

void BM_ADPCMConverterDecode(benchmark::State& state) {
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMADPCMConverter converter;
        converter.SetInput(&source);
        const QString error = PumpToWav(converter, WorkDir->filePath("ours.wav"));
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
}

void BM_SoxDecode(benchmark::State& state) {
    RunPeerTool(state, "sox", {Input(), "-e", "signed-integer", "-b", "16", WorkDir->filePath("peer.wav")},
                Input());
}

BENCHMARK(BM_ADPCMConverterDecode)->Apply(PeerTimed);
BENCHMARK(BM_SoxDecode)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) {
                                 return MakeMusic(Input(), 300, {"-e", "ms-adpcm"});
                             },
                             {{"BM_ADPCMConverterDecode", "BM_SoxDecode", 1.0}});
}
