// Track ripping of a 74-minute audio CD (a CUE/BIN in an emulated reader) to WAV, against
// cd-read reading the same sectors of the same image as audio into a file: times real time
// and the ratio.

#include "engine/cdtools/TrackRipperThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"
#include "platform/runtime/Application.h"

#include "PeerRatio.h"
#include "TrackBench.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr std::int32_t DiscSectors = 74 * 60 * 75;
constexpr double DiscSeconds = 74 * 60;

QTemporaryDir* WorkDir = nullptr;

// Audio that differs from sector to sector, in one track.
bool MakeAudioDisc(const QString& dir) {
    QFile bin(dir + "/disc.bin"), cue(dir + "/disc.cue");
    if (!bin.open(QIODevice::WriteOnly) || !cue.open(QIODevice::WriteOnly))
        return false;
    std::vector<std::uint8_t> sector(2352);
    std::uint32_t x = 2463534242u;
    for (std::int32_t lba = 0; lba < DiscSectors; ++lba) {
        FillNoise(sector.data(), sector.size(), x);
        if (bin.write(reinterpret_cast<const char*>(sector.data()), 2352) != 2352)
            return false;
    }
    return cue.write("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") > 0;
}

void RemoveOutputs(benchmark::State& state) {
    RemoveOutputs(state, WorkDir->path(), "disc.");
}

void BM_RipToWav(benchmark::State& state) {
    TTrackData track;
    track.Mode = "Audio";
    track.SectorCount = DiscSectors;
    for (auto _ : state) {
        if (DriveList.empty() ||
            !RunTrackWorker(new TrackRipper(*DriveList.front().Drive, false, 0, "Raw", 0, "Cooked", 0, "Wav",
                                            WorkDir->filePath("rip.iso"), DiscSectors, 0, 1, track)))
            state.SkipWithError("ripping failed");
        RemoveOutputs(state);
    }
    state.counters["x real time"] =
        benchmark::Counter(DiscSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CdRead(benchmark::State& state) {
    for (auto _ : state) {
        QProcess peer;
        peer.start("cd-read", {"--mode=audio", "--cue-file=" + WorkDir->filePath("disc.cue"), "--start=0",
                               "--number=" + QString::number(DiscSectors), "--no-header",
                               "--output-file=" + WorkDir->filePath("cd-read.raw")});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            state.SkipWithError("cd-read failed");
        RemoveOutputs(state);
    }
    state.counters["x real time"] =
        benchmark::Counter(DiscSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RipToWav)->Apply(PeerTimed);
BENCHMARK(BM_CdRead)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    if (!MakeAudioDisc(dir.path()))
        return 1;
    QString error;
    auto bus = TEmulatedBus::FromList("reader=" + dir.filePath("disc.cue"), &error);
    if (!bus)
        return 1;
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    TMMCUnit unit(std::move(buses));
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_RipToWav", "BM_CdRead", 1.0);
}
