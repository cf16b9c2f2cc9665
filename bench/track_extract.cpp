// Track extraction against dd copying the same 700 MB source: a raw Mode 1 image cooked to
// 2,048-byte sectors, and the same bytes taken as an audio track saved as WAV. The cooked
// file must hold each sector's user data, the WAV and dd's copy the image's bytes.

#include "engine/cdtools/TrackChunkerThread.h"

#include "Checks.h"
#include "PeerRatio.h"
#include "TrackBench.h"

namespace {

QString Source() {
    return WorkPath("image.bin");
}

// Extracts the image as a track of the mode into the work folder; the file it made is checked
// and removed afterwards.
void Extract(benchmark::State& state, const QString& mode) {
    const TTrackImageData track = WholeImageTrack(Source(), mode);
    QString out;
    for (auto _ : state) {
        auto* chunker = new TrackChunker(track, 0, BenchSectors, WorkPath() + "/", false, true, true, 1);
        out = chunker->OutputName();
        if (!RunTrackWorker(chunker))
            Fail(state, "extraction failed");
    }
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
    if (state.error_occurred()) {
        QFile::remove(out);
        return;
    }
    if (mode == "Mode1")
        Check(state, "the cooked file holds the user data of every sector",
              Compare(FileBytes(out), NoiseStream(BenchSectors * 2048)));
    else
        Check(state, "the WAV holds the image's bytes", Compare(WavSamples(out), FileBytes(Source())));
    QFile::remove(out);
}

void BM_CookMode1(benchmark::State& state) {
    Extract(state, "Mode1");
}

void BM_AudioToWav(benchmark::State& state) {
    Extract(state, "Audio");
}

void BM_Dd(benchmark::State& state) {
    const QString out = WorkPath("dd.bin");
    RunPeerTool(state, "dd", {"if=" + Source(), "of=" + out, "bs=1M", "status=none"}, Source());
    if (!state.error_occurred())
        Check(state, "dd's copy holds the image's bytes", Compare(FileBytes(out), FileBytes(Source())));
    QFile::remove(out);
}

BENCHMARK(BM_CookMode1)->Apply(PeerTimedShort);
BENCHMARK(BM_AudioToWav)->Apply(PeerTimedShort);
BENCHMARK(BM_Dd)->Apply(PeerTimedShort);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeRawMode1Image(Source()); },
                          .Pairs = {{"BM_CookMode1", "BM_Dd", 0.9}, {"BM_AudioToWav", "BM_Dd", 0.9}}});
}
