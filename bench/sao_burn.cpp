// A whole session-at-once burn of a 74-minute layout of MP3s onto the emulated recorder, with
// no speed limit, run as the program runs it (its GUI thread waiting in a blocking event
// loop): how many times faster than real time it runs, and the peak memory of a long burn
// against a short one (the packet queue bounds it). Every track of the disc must then hold
// mpg123's decoding of its MP3 (whole: the burn keeps the encoder's delay and padding).

#include "engine/burn/GetMP3DecodedData.h"

#include "Checks.h"
#include "PeerRatio.h"
#include "SaoBurn.h"

#include <cstring>
#include <sys/resource.h>

namespace {

// At least this many times faster than real time.
constexpr double TargetRealTime = 200;
// The peak of a long burn may pass the peak of a short one by less than the packet
// queue's size (128 packets of 64 KB): anything more grows with the layout.
constexpr double MemoryAllowanceMiB = 8;
constexpr int Tracks = 37; // 37 × 2 minutes
double AudioSeconds = 0, ShortPeakMiB = 0, LongPeakMiB = 0;
std::int64_t Mp3Bytes = 0;

bool MakeMp3() {
    return MakeTwoMinuteMp3(Mp3Bytes);
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// What is wrong with the burned disc (empty: nothing): each track must be as long as the
// layout's and hold mpg123's decoding of the MP3, then silence to the end of its last sector.
QString DiscProblem(const TSaoBurn& burn, const std::vector<TTrackImageData>& layout) {
    bool ok = false;
    const QByteArray decoded = ReadAll(Mp3Samples(TwoMinuteMp3(), {"--no-gapless"}), &ok);
    if (!ok)
        return "mpg123 could not decode the MP3";
    if (decoded.size() != Mp3Bytes)
        return QString("mpg123 decodes %1 bytes, the burn's decoder %2").arg(decoded.size()).arg(Mp3Bytes);
    const auto& tracks = burn.Disc->Tracks();
    if (tracks.size() != layout.size())
        return QString("%1 tracks for %2").arg(tracks.size()).arg(layout.size());
    std::vector<std::uint8_t> track, sector(2352);
    std::uint8_t sub[16];
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].End - tracks[t].Start != layout[t].SectorCount)
            return QString("track %1 has %2 sectors for %3")
                .arg(t + 1)
                .arg(tracks[t].End - tracks[t].Start)
                .arg(layout[t].SectorCount);
        track.assign(std::size_t(layout[t].SectorCount) * 2352, 0);
        for (std::int32_t s = 0; s < layout[t].SectorCount; ++s) {
            if (!burn.Disc->ReadSector(tracks[t].Start + s, sector.data(), sub))
                return QString("track %1 does not read").arg(t + 1);
            std::memcpy(track.data() + std::size_t(s) * 2352, sector.data(), 2352);
        }
        if (std::memcmp(track.data(), decoded.constData(), std::size_t(decoded.size())) != 0 ||
            std::any_of(track.begin() + decoded.size(), track.end(), [](std::uint8_t b) { return b != 0; }))
            return QString("track %1 is not the MP3's sound").arg(t + 1);
    }
    return {};
}

void BM_SessionAtOnceBurn74Minutes(benchmark::State& state) {
    const TSaoBurn shortBurn =
        BurnSessionAtOnce(Mp3Layout(TwoMinuteMp3(), Mp3Bytes, 1), WorkPath("short.disc"));
    if (!shortBurn.Error.isEmpty())
        return Fail(state, "the short burn: " + shortBurn.Error);
    ShortPeakMiB = PeakMiB();
    const std::vector<TTrackImageData> layout = Mp3Layout(TwoMinuteMp3(), Mp3Bytes, Tracks);
    TSaoBurn burn;
    for (auto _ : state)
        burn = BurnSessionAtOnce(layout, WorkPath("long.disc"));
    if (!burn.Error.isEmpty())
        return Fail(state, burn.Error);
    LongPeakMiB = PeakMiB();
    AudioSeconds = burn.AudioSeconds();
    state.counters["audio_minutes"] = AudioSeconds / 60;
    state.counters["x_realtime"] = benchmark::Counter(AudioSeconds, benchmark::Counter::kIsRate);
    state.counters["peak_MiB_2min_burn"] = ShortPeakMiB;
    state.counters["peak_MiB_74min_burn"] = LongPeakMiB;
    Check(state, QString("the disc holds the %1 tracks, each the MP3's sound").arg(Tracks),
          DiscProblem(burn, layout));
    QFile::remove(WorkPath("short.disc"));
    QFile::remove(WorkPath("long.disc"));
}
BENCHMARK(BM_SessionAtOnceBurn74Minutes)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv,
        {.Prepare = MakeMp3, .Report = [] {
             const TBenchFigures* burn = BenchFigures("BM_SessionAtOnceBurn74Minutes");
             if (!burn)
                 return;
             const double realTime = AudioSeconds / burn->Wall;
             std::printf("74-minute session-at-once burn of MP3s: %.0f times real time (target %.0f) %s; "
                         "wall %.2f s, CPU %.2f s\n",
                         realTime, TargetRealTime, realTime >= TargetRealTime ? "met" : "NOT met", burn->Wall,
                         burn->Cpu);
             std::printf(
                 "Peak memory: %.1f MiB, against %.1f MiB for a 2-minute burn (growth below %.0f MiB) %s\n",
                 LongPeakMiB, ShortPeakMiB, MemoryAllowanceMiB,
                 LongPeakMiB - ShortPeakMiB < MemoryAllowanceMiB ? "met" : "NOT met");
         }});
}
