// Ripping a ten-minute audio track of a CUE/BIN image to WAV with jitter correction on,
// through the ripping component, against cd-paranoia reading the same image.

#include "ripper/CDRIP.h"

#include "AudioImage.h"
#include "PeerRatio.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;
int Drive = -1;

QString Cue() {
    return WorkDir->filePath("album.cue");
}

void BM_CDRIPJitterCorrected(benchmark::State& state) {
    TCDRIP rip;
    rip.SetCDRomNum(Drive);
    rip.SetJitterCorrect(true);
    rip.WriteWAV = true;
    for (auto _ : state)
        rip.RipTrack(1, WorkDir->filePath("ours.wav"));
    state.SetBytesProcessed(state.iterations() * QFileInfo(WorkDir->filePath("ours.wav")).size());
}

void BM_CdParanoia(benchmark::State& state) {
    for (auto _ : state) {
        QProcess peer;
        peer.setWorkingDirectory(WorkDir->path());
        peer.start("cd-paranoia", {"-q", "-d", Cue(), "-B", "1"});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            state.SkipWithError("cd-paranoia failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(WorkDir->filePath("track01.cdda.wav")).size());
}

BENCHMARK(BM_CDRIPJitterCorrected)->Apply(PeerTimed);
BENCHMARK(BM_CdParanoia)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(
        argc, argv, WorkDir,
        [](const QTemporaryDir& dir) { return (Drive = AddAudioImageDrive(dir.path(), 600)) >= 0; },
        {{"BM_CDRIPJitterCorrected", "BM_CdParanoia", 1.0}});
}
