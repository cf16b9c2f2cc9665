// Copying twenty minutes of CD audio from a CUE/BIN image to a 16-bit stereo WAV through
// the ripper's copy chain (reader in burst mode, 26 frames a read, converter with nothing
// to convert, trigger, wave file), against dd cutting the same range from the BIN piped
// into sox writing the WAV. Both WAVs must hold the image's bytes.

#include "audio/acm/MMACMCvt.h"
#include "ripper/MMCDATyp.h"
#include "ripper/MMCDRead.h"

#include "AudioImage.h"
#include "Checks.h"
#include "PeerRatio.h"
#include "PumpChain.h"

namespace {

constexpr int Seconds = 1200;
constexpr int Frames = Seconds * 75;

int Drive = -1;

void CheckCopy(benchmark::State& state, const QString& who, const QString& wav) {
    Check(state, QString("%1's WAV holds the image's %2 bytes of audio").arg(who).arg(qint64(Frames) * 2352),
          Compare(WavSamples(wav), FileBytes(WorkPath("album.bin"), 0, qint64(Frames) * 2352)));
}

void BM_CopyChain(benchmark::State& state) {
    const QString out = WorkPath("ours.wav");
    for (auto _ : state) {
        TMMCDReader reader;
        reader.SetDeviceID(Drive);
        reader.SetCopyMode(cmBurst);
        reader.SetBlockCount(26);
        reader.SetCopyRange(FramesToMSF(150), FramesToMSF(Frames));
        TMMACMConverter converter;
        reader.SetOutput(&converter);
        if (const QString error = PumpToWav(converter, out, 35280); !error.isEmpty())
            Fail(state, error);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Frames) * 2352);
    if (!state.error_occurred())
        CheckCopy(state, "the copy chain", out);
}

void BM_DdSox(benchmark::State& state) {
    const QString bin = WorkPath("album.bin"), out = WorkPath("peer.wav");
    const QString command = QString("dd if='%1' bs=2352 skip=0 count=%2 status=none | "
                                    "sox -t raw -r 44100 -c 2 -b 16 -e signed -L - '%3'")
                                .arg(bin)
                                .arg(Frames)
                                .arg(out);
    RunPeerTool(state, "bash", {"-o", "pipefail", "-c", command}, bin);
    if (!state.error_occurred())
        CheckCopy(state, "dd and sox", out);
}

BENCHMARK(BM_CopyChain)->Apply(PeerTimedShort);
BENCHMARK(BM_DdSox)->Apply(PeerTimedShort);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return (Drive = AddAudioImageDrive(WorkPath(), Seconds)) >= 0; },
                          .Pairs = {{"BM_CopyChain", "BM_DdSox", 1.0}}});
}
