// A whole session-at-once burn of a 74-minute layout of MP3s onto the emulated recorder,
// with no speed limit: how many times faster than real time it runs, and the peak memory
// of a long burn against a short one (the packet queue bounds it).

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/burn/SAOCacheThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "engine/status/StatusCore.h"
#include "platform/aspi/EmulatedBus.h"
#include "platform/runtime/Application.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {
// At least this many times faster than real time.
constexpr double TargetRealTime = 200;
// The peak of a long burn may pass the peak of a short one by less than the packet
// queue's size (128 packets of 64 KB): anything more grows with the layout.
constexpr double MemoryAllowanceMiB = 8;
QTemporaryDir* Dir;
double RealTime = 0, ShortPeakMiB = 0, LongPeakMiB = 0;
QString Mp3;
std::int64_t Mp3Bytes = 0;

bool MakeMp3() {
    const QString wav = Dir->filePath("two-minutes.wav");
    Mp3 = Dir->filePath("two-minutes.mp3");
    QProcess sox, lame;
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "120", "sine", "220-3520",
                      "vol", "0.5"});
    if (!sox.waitForFinished(-1) || sox.exitCode() != 0)
        return false;
    lame.start("lame", {"--quiet", wav, Mp3});
    return lame.waitForFinished(-1) && lame.exitCode() == 0 && DecodedLength(Mp3, Mp3Bytes);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Burns `tracks` copies of the two-minute MP3; returns the audio seconds burned.
double Burn(int tracks) {
    QString error;
    auto bus = TEmulatedBus::FromList("standard/cdr80=" + Dir->filePath("disc.img"), &error);
    QFile::remove(Dir->filePath("disc.img"));
    TEmulatedDrive* drive = bus->Drive(0, 0);
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    TMMCUnit unit(std::move(buses));

    std::vector<TTrackImageData> layout(static_cast<std::size_t>(tracks));
    std::int64_t total = 0;
    for (TTrackImageData& t : layout) {
        t.FileName = Mp3;
        t.Mode = "Audio";
        t.SectorSize = 2352;
        t.DataSize = Mp3Bytes;
        t.SectorCount = int((Mp3Bytes + 2351) / 2352);
        t.IndexCount = 1;
        t.Indexes[0] = TTrackIndex{1, 0, t.SectorCount, 0};
        total += t.SectorCount;
    }
    layout.front().Pregap = 150;
    total += 150;

    TStatusCore status;
    PacketList = new TPacketList;
    PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
    auto* producer = new TSAOCacheThread;
    producer->FStatus = &status;
    producer->FDrive = *RecorderList.front().Drive;
    BuildCueSheet(layout, producer->FCueSheet, error);
    producer->FTracks = layout;
    producer->FTotalSectors = total;
    producer->FDiscType = "CD-DA or CD-ROM";
    producer->FreeOnTerminate = true;
    bool ended = false;
    producer->OnTerminate = [&](TThread*) { ended = true; };
    producer->Start();
    while (!ended) {
        ServePendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The emulated drive records every command for tests; that record is no part of
        // the burn's memory.
        drive->Log().Clear();
    }
    delete PacketList;
    PacketList = nullptr;
    if (status.FReadFailed || status.FWriteFailed)
        return 0;
    return double(total) / 75.0;
}

void BM_SessionAtOnceBurn74Minutes(benchmark::State& state) {
    if (!MakeMp3()) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    Burn(1);
    const long shortPeak = PeakKiB();
    double audio = 0, seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        audio = Burn(37); // 37 × 2 minutes
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    if (audio == 0) {
        state.SkipWithError("the burn failed");
        return;
    }
    state.counters["audio_minutes"] = audio / 60;
    state.counters["x_realtime"] = RealTime = audio / seconds;
    state.counters["peak_MiB_2min_burn"] = ShortPeakMiB = double(shortPeak) / 1024;
    state.counters["peak_MiB_74min_burn"] = LongPeakMiB = double(PeakKiB()) / 1024;
}
BENCHMARK(BM_SessionAtOnceBurn74Minutes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    Dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (RealTime > 0) {
        std::printf("74-minute session-at-once burn of MP3s: %.0f times real time (target %.0f) %s\n",
                    RealTime, TargetRealTime, RealTime >= TargetRealTime ? "met" : "NOT met");
        std::printf(
            "Peak memory: %.1f MiB, against %.1f MiB for a 2-minute burn (growth below %.0f MiB) %s\n",
            LongPeakMiB, ShortPeakMiB, MemoryAllowanceMiB,
            LongPeakMiB - ShortPeakMiB < MemoryAllowanceMiB ? "met" : "NOT met");
    }
    return 0;
}
