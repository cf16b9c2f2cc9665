// Ripping a ten-minute audio track of a CUE/BIN image straight to MP3 with the ripper
// window's own components as the window starts them (jitter correction on; VBR at quality 4
// between 256 and 256 kbit/s, stereo, CRC, no VBR header), against the lame command line
// encoding the same PCM with the same settings. Both MP3s must last the track and sound like
// it.

#include "audio/lame/LameCoder.h"
#include "platform/runtime/Registry.h"
#include "ripper/CDMain.h"
#include "ripper/CDRIP.h"

#include "AudioImage.h"
#include "Checks.h"
#include "PeerRatio.h"

#include <QTimer>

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

void BM_RipperWindowToMp3(benchmark::State& state) {
    const QString out = WorkPath("ours.mp3");
    // The window as the user opens it: its controls applied to its encoder as it shows.
    TCDMainForm window;
    window.Timer2->stop();
    window.show();
    window.CDRIP1->SetCDRomNum(Drive);
    for (auto _ : state)
        try {
            window.CDRIP1->RipTrack(1, out);
        } catch (const std::exception& e) {
            Fail(state, e.what());
        }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Pcm()).size());
    if (!state.error_occurred())
        CheckMp3(state, "the ripper window", out);
}

// The window's settings on the command line: VBR at quality 4, 256 to 256 kbit/s strictly,
// stereo, CRC, not original, no VBR header.
void BM_LameCommandLine(benchmark::State& state) {
    const QString out = WorkPath("peer.mp3");
    RunPeerTool(state, "lame",
                {"--quiet",
                 "-r",
                 "-s",
                 "44.1",
                 "--bitwidth",
                 "16",
                 "--signed",
                 "--little-endian",
                 "-V",
                 "4",
                 "-b",
                 "256",
                 "-B",
                 "256",
                 "-F",
                 "-m",
                 "s",
                 "-p",
                 "-o",
                 "-t",
                 "--noreplaygain",
                 Pcm(),
                 out},
                Pcm());
    if (!state.error_occurred())
        CheckMp3(state, "lame", out);
}

BENCHMARK(BM_RipperWindowToMp3)->Apply(PeerTimed);
BENCHMARK(BM_LameCommandLine)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare =
                              [] {
                                  // The window keeps its settings in the program folder and the registry: the
                                  // work folder's.
                                  qputenv("TARNWICK_APP_DIR", WorkPath().toUtf8());
                                  TRegistry::SetFileName(WorkPath("registry.ini"));
                                  return (Drive = AddAudioImageDrive(WorkPath(), Seconds)) >= 0;
                              },
                          .Pairs = {{"BM_RipperWindowToMp3", "BM_LameCommandLine", 0.95}}});
}
