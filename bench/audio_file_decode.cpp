// Decoding a five-minute 44.1 kHz stereo MP3 through the audio file source, the trigger and
// the wave file component into a WAV file (the first step of MP3-to-WAV and of normalise),
// against the mpg123 command writing the same WAV.

#include "audio/chain/MMAudio.h"

#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes.mp3");
}

void BM_AudioFileDecode(benchmark::State& state) {
    for (auto _ : state) {
        TMMAudioFile audio;
        audio.SetFileName(Input());
        const QString error = PumpToWav(audio, WorkDir->filePath("ours.wav"));
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
}

void BM_Mpg123Decode(benchmark::State& state) {
    RunPeerTool(state, "mpg123", {"-q", "--no-gapless", "-w", WorkDir->filePath("peer.wav"), Input()},
                Input());
}

BENCHMARK(BM_AudioFileDecode)->Apply(PeerTimed);
BENCHMARK(BM_Mpg123Decode)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeMusicMp3(Input(), 300); },
                             {{"BM_AudioFileDecode", "BM_Mpg123Decode", 0.9}});
}
