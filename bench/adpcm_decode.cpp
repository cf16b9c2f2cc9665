// Decoding a five-minute stereo 7-coefficient ADPCM WAV made by sox through the ADPCM
// converter and the trigger into a 16-bit WAV, against sox decoding the same file. The
// decoding has one right answer: ours must be sox's sample for sample.

#include "audio/acm/MMADCvt.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

namespace {

QString Input() {
    return WorkPath("five-minutes-adpcm.wav");
}

void BM_ADPCMConverterDecode(benchmark::State& state) {
    const QString out = WorkPath("ours.wav");
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMADPCMConverter converter;
        converter.SetInput(&source);
        if (const QString error = PumpToWav(converter, out); !error.isEmpty())
            Fail(state, error);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (!state.error_occurred())
        Check(state, "the converter's 16-bit WAV holds sox's decoding of the ADPCM file, sample for sample",
              Compare(WavSamples(out), WavSamples(Input())));
}

void BM_SoxDecode(benchmark::State& state) {
    const QString out = WorkPath("peer.wav");
    RunPeerTool(state, "sox", {Input(), "-e", "signed-integer", "-b", "16", out}, Input());
    if (!state.error_occurred()) {
        const TSoundInfo info = TSoundInfo::Of(out);
        Check(state, "sox wrote 16-bit PCM of five minutes",
              info.Encoding.contains("Signed Integer PCM") && info.Frames == TSoundInfo::Of(Input()).Frames);
    }
}

BENCHMARK(BM_ADPCMConverterDecode)->Apply(PeerTimedShort);
BENCHMARK(BM_SoxDecode)->Apply(PeerTimedShort);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare =
                              [] {
                                  return MakeMusic(Input(), 300, {"-e", "ms-adpcm"});
                              },
                          .Pairs = {{"BM_ADPCMConverterDecode", "BM_SoxDecode", 1.0}}});
}
