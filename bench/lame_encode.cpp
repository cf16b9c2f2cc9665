// Encoding a five-minute WAV file with the encoder component against the lame command
// line with the same settings.

#include "audio/lame/LameCoder.h"
#include "platform/runtime/Application.h"

#include "PeerRatio.h"

#include <QProcess>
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    // Music-like input: two tones and noise.
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", Input(), "synth", "300", "sine",
                                  "440", "sine", "660", "pinknoise", "vol", "0.3"}) != 0)
        return 1;
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_LameCoderEncode", "BM_LameCommandLine", 0.95);
}
