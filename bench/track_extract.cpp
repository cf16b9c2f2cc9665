// Track extraction against dd copying the same 700 MB source: a raw Mode 1 image cooked to
// 2,048-byte sectors, and the same bytes taken as an audio track saved as WAV.

#include "engine/cdtools/TrackChunkerThread.h"
#include "platform/runtime/Application.h"

#include "PeerRatio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr std::int64_t Sectors = 700LL * 1000 * 1000 / 2352;

QTemporaryDir* WorkDir = nullptr;

QString Source() {
    return WorkDir->filePath("image.bin");
}

// Untimed: the copies go, so that no run waits for the pages another run left to write.
void RemoveOutputs(benchmark::State& state) {
    state.PauseTiming();
    for (const QString& name : QDir(WorkDir->path()).entryList(QDir::Files))
        if (name != "image.bin")
            QFile::remove(WorkDir->filePath(name));
    state.ResumeTiming();
}

// Extracts the image as a track of the mode into the work folder.
void Extract(benchmark::State& state, const QString& mode) {
    TTrackImageData track;
    track.FileName = Source();
    track.Mode = mode;
    track.SectorSize = 2352;
    track.SectorCount = std::int32_t(Sectors);
    track.DataSize = Sectors * 2352;
    track.EndOffset = track.DataSize;
    TStatusCore status;
    for (auto _ : state) {
        auto* chunker = new TrackChunker(track, 0, Sectors, WorkDir->path() + "/", false, true, true, 1);
        chunker->FreeOnTerminate = false;
        chunker->FStatus = &status;
        chunker->Start();
        chunker->WaitFor();
        delete chunker;
        if (status.FReadFailed)
            state.SkipWithError("extraction failed");
        RemoveOutputs(state);
    }
    state.SetBytesProcessed(state.iterations() * Sectors * 2352);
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
    state.SetBytesProcessed(state.iterations() * Sectors * 2352);
}

BENCHMARK(BM_CookMode1)->Apply(PeerTimed);
BENCHMARK(BM_AudioToWav)->Apply(PeerTimed);
BENCHMARK(BM_Dd)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    // Bytes that differ from sector to sector, written once.
    QFile image(Source());
    if (!image.open(QIODevice::WriteOnly))
        return 1;
    QByteArray block(2352 * 110, '\0');
    std::uint32_t x = 2463534242u;
    for (std::int64_t done = 0; done < Sectors; done += 110) {
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        const std::int64_t n = std::min<std::int64_t>(110, Sectors - done) * 2352;
        if (image.write(block.constData(), n) != n)
            return 1;
    }
    image.close();
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatios({{"BM_CookMode1", "BM_Dd", 0.9}, {"BM_AudioToWav", "BM_Dd", 0.9}});
}
