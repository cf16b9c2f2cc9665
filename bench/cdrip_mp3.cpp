// Ripping a ten-minute audio track of a CUE/BIN image straight to MP3 with jitter
// correction on (256 kbit/s CBR, as the ripper's window sets the encoder), through the
// ripping component and the encoder component, against the lame command line encoding the
// same PCM with the same settings.

#include "audio/lame/LameCoder.h"
#include "ripper/CDRIP.h"

#include "AudioImage.h"
#include "PeerRatio.h"

#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;
int Drive = -1;

QString Pcm() {
    return WorkDir->filePath("album.bin");
}

void BM_CDRIPToMp3(benchmark::State& state) {
    TLameCoder coder;
    coder.SetBitrate(256);
    TCDRIP rip;
    rip.SetCDRomNum(Drive);
    rip.SetJitterCorrect(true);
    rip.SetCoder(&coder);
    rip.Encode = true;
    for (auto _ : state)
        rip.RipTrack(1, WorkDir->filePath("ours.mp3"));
    state.SetBytesProcessed(state.iterations() * QFileInfo(Pcm()).size());
}

// The encoder's settings: 256 kbit/s CBR, stereo, CRC, no VBR header.
void BM_LameCommandLine(benchmark::State& state) {
    RunPeerTool(state, "lame",
                {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b",
                 "256", "-m", "s", "-p", "-t", "--noreplaygain", Pcm(), WorkDir->filePath("peer.mp3")},
                Pcm());
}

BENCHMARK(BM_CDRIPToMp3)->Apply(PeerTimed);
BENCHMARK(BM_LameCommandLine)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(
        argc, argv, WorkDir,
        [](const QTemporaryDir& dir) { return (Drive = AddAudioImageDrive(dir.path(), 600)) >= 0; },
        {{"BM_CDRIPToMp3", "BM_LameCommandLine", 0.95}});
}
