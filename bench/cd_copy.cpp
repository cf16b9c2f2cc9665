// Copying twenty minutes of CD audio from a CUE/BIN image to a 16-bit stereo WAV through
// the ripper's copy chain (reader in burst mode, 26 frames a read, converter with nothing
// to convert, trigger, wave file), against dd cutting the same range from the BIN piped
// into sox writing the WAV.

#include "audio/acm/MMACMCvt.h"
#include "ripper/MMCDATyp.h"
#include "ripper/MMCDRead.h"

#include "AudioImage.h"
#include "PeerRatio.h"
#include "PumpChain.h"

#include <QTemporaryDir>

namespace {

constexpr int Seconds = 1200;
constexpr int Frames = Seconds * 75;

QTemporaryDir* WorkDir = nullptr;
int Drive = -1;

void BM_CopyChain(benchmark::State& state) {
    const QString out = WorkDir->filePath("ours.wav");
    for (auto _ : state) {
        TMMCDReader reader;
        reader.SetDeviceID(Drive);
        reader.SetCopyMode(cmBurst);
        reader.SetBlockCount(26);
        reader.SetCopyRange(FramesToMSF(150), FramesToMSF(Frames));
        TMMACMConverter converter;
        reader.SetOutput(&converter);
        if (const QString error = PumpToWav(converter, out, 35280); !error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Frames) * 2352);
}

void BM_DdSox(benchmark::State& state) {
    const QString bin = WorkDir->filePath("album.bin");
    const QString command = QString("dd if='%1' bs=2352 skip=0 count=%2 status=none | "
                                    "sox -t raw -r 44100 -c 2 -b 16 -e signed -L - '%3'")
                                .arg(bin)
                                .arg(Frames)
                                .arg(WorkDir->filePath("peer.wav"));
    RunPeerTool(state, "bash", {"-o", "pipefail", "-c", command}, bin);
}

BENCHMARK(BM_CopyChain)->Apply(PeerTimed);
BENCHMARK(BM_DdSox)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(
        argc, argv, WorkDir,
        [](const QTemporaryDir& dir) { return (Drive = AddAudioImageDrive(dir.path(), Seconds)) >= 0; },
        {{"BM_CopyChain", "BM_DdSox", 1.0}});
}
