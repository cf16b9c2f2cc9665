// Track ripping of a 74-minute audio CD (a CUE/BIN in an emulated reader) to WAV, against
// cd-read reading the same sectors of the same image as audio into a file: times real time
// and the ratio. Both must hold the disc's bytes.

#include "engine/cdtools/TrackRipperThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"

#include "Checks.h"
#include "PeerRatio.h"
#include "TrackBench.h"

#include <QFile>

namespace {

constexpr std::int32_t DiscSectors = 74 * 60 * 75;
constexpr double DiscSeconds = 74 * 60;

// Audio that differs from sector to sector (the generator's noise), in one track.
bool MakeAudioDisc() {
    QFile bin(WorkPath("disc.bin")), cue(WorkPath("disc.cue"));
    if (!bin.open(QIODevice::WriteOnly) || !cue.open(QIODevice::WriteOnly))
        return false;
    std::vector<std::uint8_t> sector(2352);
    std::uint32_t x = ImageSeed;
    for (std::int32_t lba = 0; lba < DiscSectors; ++lba) {
        FillNoise(sector.data(), sector.size(), x);
        if (bin.write(reinterpret_cast<const char*>(sector.data()), 2352) != 2352)
            return false;
    }
    return cue.write("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") > 0;
}

void BM_RipToWav(benchmark::State& state) {
    TTrackData track;
    track.Mode = "Audio";
    track.SectorCount = DiscSectors;
    QString out;
    for (auto _ : state) {
        if (DriveList.empty()) {
            Fail(state, "no emulated reader");
            break;
        }
        auto* ripper = new TrackRipper(*DriveList.front().Drive, false, 0, "Raw", 0, "Cooked", 0, "Wav",
                                       WorkPath("rip.iso"), DiscSectors, 0, 1, track);
        out = ripper->OutputName();
        if (!RunTrackWorker(ripper))
            Fail(state, "ripping failed");
    }
    state.counters["x real time"] =
        benchmark::Counter(DiscSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    if (!state.error_occurred())
        Check(state, "the ripped WAV holds the disc's bytes",
              Compare(WavSamples(out), FileBytes(WorkPath("disc.bin"))));
    QFile::remove(out);
}

void BM_CdRead(benchmark::State& state) {
    const QString out = WorkPath("cd-read.raw");
    RunPeerTool(state, "cd-read",
                {"--mode=audio", "--cue-file=" + WorkPath("disc.cue"), "--start=0",
                 "--number=" + QString::number(DiscSectors), "--no-header", "--output-file=" + out},
                WorkPath("disc.bin"));
    state.counters["x real time"] =
        benchmark::Counter(DiscSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    if (!state.error_occurred())
        Check(state, "cd-read's file holds the disc's bytes",
              Compare(FileBytes(out), FileBytes(WorkPath("disc.bin"))));
    QFile::remove(out);
}

BENCHMARK(BM_RipToWav)->Apply(PeerTimed);
BENCHMARK(BM_CdRead)->Apply(PeerTimed);

// The emulated reader with the disc, on the bus the drive scan finds it on, while the
// benchmarks run.
std::unique_ptr<TMMCUnit> Unit;

bool Prepare() {
    if (!MakeAudioDisc())
        return false;
    QString error;
    auto bus = TEmulatedBus::FromList("reader=" + WorkPath("disc.cue"), &error);
    if (!bus)
        return false;
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    Unit = std::make_unique<TMMCUnit>(std::move(buses));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int result =
        BenchmarkMain(argc, argv, {.Prepare = Prepare, .Pairs = {{"BM_RipToWav", "BM_CdRead", 1.0}}});
    Unit.reset();
    return result;
}
