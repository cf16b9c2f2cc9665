// Encoding a five-minute WAV file with the encoder component against the lame command
// line with the same settings.

#include "audio/lame/LameCoder.h"

#include "Music.h"
#include "PeerRatio.h"

#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes.wav");
}

void BM_LameCoderEncode(benchmark::State& state) {
    TLameCoder coder;
    coder.SetInputFiles({Input()});
    coder.SetOutputFiles({WorkDir->filePath("ours.mp3")});
    for (auto _ : state)
        coder.Encode();
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
}

// The component's defaults: 128 kbit/s CBR, stereo, CRC, not original, no VBR header.
void BM_LameCommandLine(benchmark::State& state) {
    RunPeerTool(state, "lame",
                {"--quiet", "-b", "128", "-m", "s", "-p", "-t", "--noreplaygain", Input(),
                 WorkDir->filePath("peer.mp3")},
                Input());
}

BENCHMARK(BM_LameCoderEncode)->Apply(PeerTimed);
BENCHMARK(BM_LameCommandLine)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeMusic(Input(), 300); },
                             {{"BM_LameCoderEncode", "BM_LameCommandLine", 0.95}});
}
