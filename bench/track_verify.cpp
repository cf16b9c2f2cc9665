// Track verification of a 700 MB raw Mode 1 image against md5sum reading the same file:
// both read every byte and compute over it.

#include "engine/cdtools/TrackCheckerThread.h"

#include "PeerRatio.h"
#include "TrackBench.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Image() {
    return WorkDir->filePath("image.bin");
}

void BM_VerifyMode1(benchmark::State& state) {
    const TTrackImageData track = WholeImageTrack(Image(), "Mode1");
    for (auto _ : state)
        if (!RunTrackWorker(new TrackChecker(track, 0, BenchSectors, 1)))
            state.SkipWithError("the image was found damaged");
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
}

void BM_Md5sum(benchmark::State& state) {
    for (auto _ : state) {
        QProcess peer;
        peer.start("md5sum", {Image()});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
}

BENCHMARK(BM_VerifyMode1)->Apply(PeerTimed);
BENCHMARK(BM_Md5sum)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeRawMode1Image(Image()); },
                             {{"BM_VerifyMode1", "BM_Md5sum", 1.0}});
}
