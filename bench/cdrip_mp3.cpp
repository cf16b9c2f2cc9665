// Ripping a ten-minute audio track of a CUE/BIN image straight to MP3 with jitter
// correction on (256 kbit/s CBR), through the ripping component and the encoder component,
// against the lame command line encoding the same PCM with the same settings. Both MP3s must
// last the track and sound like it.

#include "audio/lame/LameCoder.h"
#include "ripper/CDRIP.h"

#include "AudioImage.h"
#include "Checks.h"
#include "PeerRatio.h"

namespace {

constexpr int Seconds = 600;

int Drive = -1;

QString Pcm() {
    return WorkPath("album.bin");
}

// An MP3 of the track: as long as the track give or take lame's delay and padding (three
// frames), and close to its sound.
void CheckMp3(benchmark::State& state, const QString& who, const QString& mp3) {
    static const TSamples track = TSamples::From(FileBytes(Pcm()), 2);
    CheckMp3(state, who, mp3, track, 3 * 1152, 15);
}

void BM_CDRIPToMp3(benchmark::State& state) {
    const QString out = WorkPath("ours.mp3");
    TLameCoder coder;
    coder.SetBitrate(256);
    TCDRIP rip;
    rip.SetCDRomNum(Drive);
    rip.SetJitterCorrect(true);
    rip.SetCoder(&coder);
    rip.Encode = true;
    for (auto _ : state)
        try {
            rip.RipTrack(1, out);
        } catch (const std::exception& e) {
            Fail(state, e.what());
        }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Pcm()).size());
    if (!state.error_occurred())
        CheckMp3(state, "the ripping component", out);
}

// The encoder's settings: 256 kbit/s CBR, stereo, CRC, no VBR header.
void BM_LameCommandLine(benchmark::State& state) {
    const QString out = WorkPath("peer.mp3");
    RunPeerTool(state, "lame",
                {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b",
                 "256", "-m", "s", "-p", "-t", "--noreplaygain", Pcm(), out},
                Pcm());
    if (!state.error_occurred())
        CheckMp3(state, "lame", out);
}

BENCHMARK(BM_CDRIPToMp3)->Apply(PeerTimed);
BENCHMARK(BM_LameCommandLine)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return (Drive = AddAudioImageDrive(WorkPath(), Seconds)) >= 0; },
                          .Pairs = {{"BM_CDRIPToMp3", "BM_LameCommandLine", 0.95}}});
}
