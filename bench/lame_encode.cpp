// Encoding a five-minute WAV file with the encoder component against the lame command
// line with the same settings. Both MP3s must last the input and sound like it.

#include "audio/lame/LameCoder.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"

namespace {

QString Input() {
    return WorkPath("five-minutes.wav");
}

// An MP3 of the input: as long as the input give or take lame's delay and padding (three
// frames), and close to its sound.
void CheckMp3(benchmark::State& state, const QString& who, const QString& mp3) {
    static const TSamples input = TSamples::From(WavSamples(Input()), 2);
    CheckMp3(state, who, mp3, input, 3 * 1152, 12);
}

void BM_LameCoderEncode(benchmark::State& state) {
    const QString out = WorkPath("ours.mp3");
    TLameCoder coder;
    coder.SetInputFiles({Input()});
    coder.SetOutputFiles({out});
    for (auto _ : state)
        try {
            coder.Encode();
        } catch (const std::exception& e) {
            Fail(state, e.what());
        }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (!state.error_occurred())
        CheckMp3(state, "the encoder component", out);
}

// The component's defaults: 128 kbit/s CBR, stereo, CRC, not original, no VBR header.
void BM_LameCommandLine(benchmark::State& state) {
    const QString out = WorkPath("peer.mp3");
    RunPeerTool(state, "lame",
                {"--quiet", "-b", "128", "-m", "s", "-p", "-o", "-t", "--noreplaygain", Input(), out},
                Input());
    if (!state.error_occurred())
        CheckMp3(state, "lame", out);
}

BENCHMARK(BM_LameCoderEncode)->Apply(PeerTimed);
BENCHMARK(BM_LameCommandLine)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeMusic(Input(), 300); },
                          .Pairs = {{"BM_LameCoderEncode", "BM_LameCommandLine", 0.95}}});
}
