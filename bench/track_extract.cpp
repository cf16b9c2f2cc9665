// Track extraction against dd copying the same 700 MB source: a raw Mode 1 image cooked to
// 2,048-byte sectors, and the same bytes taken as an audio track saved as WAV.

#include "engine/cdtools/TrackChunkerThread.h"

#include "PeerRatio.h"
#include "TrackBench.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Source() {
    return WorkDir->filePath("image.bin");
}

void RemoveOutputs(benchmark::State& state) {
    RemoveOutputs(state, WorkDir->path(), "image.bin");
}

// Extracts the image as a track of the mode into the work folder.
void Extract(benchmark::State& state, const QString& mode) {
    const TTrackImageData track = WholeImageTrack(Source(), mode);
    for (auto _ : state) {
        if (!RunTrackWorker(
                new TrackChunker(track, 0, BenchSectors, WorkDir->path() + "/", false, true, true, 1)))
            state.SkipWithError("extraction failed");
        RemoveOutputs(state);
    }
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
}

void BM_CookMode1(benchmark::State& state) {
    Extract(state, "Mode1");
}

void BM_AudioToWav(benchmark::State& state) {
    Extract(state, "Audio");
}

void BM_Dd(benchmark::State& state) {
    for (auto _ : state) {
        QProcess peer;
        peer.start("dd", {"if=" + Source(), "of=" + WorkDir->filePath("dd.bin"), "bs=1M", "status=none"});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            state.SkipWithError("dd failed");
        RemoveOutputs(state);
    }
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
}

BENCHMARK(BM_CookMode1)->Apply(PeerTimed);
BENCHMARK(BM_AudioToWav)->Apply(PeerTimed);
BENCHMARK(BM_Dd)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) { return MakeRawMode1Image(Source()); },
                             {{"BM_CookMode1", "BM_Dd", 0.9}, {"BM_AudioToWav", "BM_Dd", 0.9}});
}
