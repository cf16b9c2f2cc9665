// Converting a five-minute CD-quality WAV file through the converter component, the trigger
// and the wave file component, against the sox command doing the same conversion, in the
// same run: to IMA ADPCM at 22,050 Hz mono, and to 16-bit 22,050 Hz at high quality.

#include "audio/acm/MMACMCvt.h"
#include "platform/mmsystem/AcmAdpcm.h"

#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes.wav");
}

void Ours(benchmark::State& state, const TWaveFormatEx* to, TMMConvertQuality quality) {
    for (auto _ : state) {
        TMMWaveFile source;
        source.Wave()->SetFileName(Input());
        TMMACMConverter converter;
        converter.SetInput(&source);
        converter.SetQuality(quality);
        converter.SetPWaveFormat(to);
        const QString error = PumpToWav(converter, WorkDir->filePath("ours.wav"));
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
}

void Sox(benchmark::State& state, const QStringList& args) {
    RunPeerTool(state, "sox", QStringList{Input()} + args, Input());
}

void BM_ConverterToImaAdpcm(benchmark::State& state) {
    static const TWaveFormatBytes ima = ImaAdpcmFormat(22050, 1);
    Ours(state, reinterpret_cast<const TWaveFormatEx*>(ima.data()), cqLow);
}

void BM_SoxToImaAdpcm(benchmark::State& state) {
    Sox(state, {"-r", "22050", "-c", "1", "-e", "ima-adpcm", WorkDir->filePath("peer.wav")});
}

void BM_ConverterRateHigh(benchmark::State& state) {
    static const TWaveFormatEx to = Pcm16(2, 22050);
    Ours(state, &to, cqHigh);
}

void BM_SoxRateHigh(benchmark::State& state) {
    Sox(state, {"-r", "22050", WorkDir->filePath("peer.wav"), "rate", "-h"});
}

BENCHMARK(BM_ConverterToImaAdpcm)->Apply(PeerTimed);
BENCHMARK(BM_SoxToImaAdpcm)->Apply(PeerTimed);
BENCHMARK(BM_ConverterRateHigh)->Apply(PeerTimed);
BENCHMARK(BM_SoxRateHigh)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeMusic(Input(), 300); },
                             {{"BM_ConverterToImaAdpcm", "BM_SoxToImaAdpcm", 1.0},
                              {"BM_ConverterRateHigh", "BM_SoxRateHigh", 1.0}});
}
