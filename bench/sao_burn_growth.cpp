// Session-at-once burns of 18, 36 and 74 minutes of MP3s (9, 18 and 37 copies of a two-minute
// MP3) as the program runs them, its GUI thread waiting in a blocking event loop, against
// decoding the same MP3s on one thread with the burner's own decoder: the time per track at
// 18 and 74 minutes, each burn's ratio to its decoding (the burn hands every packet from the
// producer to the writer and reports to the GUI thread; at 0.6 of the decoding's speed those
// hand-offs cost less than the decoding itself), and each burn's peak memory, which the packet
// queue bounds. Each burn must then hold its tracks, each as long as its MP3 decodes.

#include "engine/burn/GetMP3DecodedData.h"

#include "Growth.h"
#include "SaoBurn.h"

#include <QFile>

#include <map>

namespace {

const std::string Burn = "BM_SessionAtOnceBurn", Decode = "BM_DecodeOnOneThread";
constexpr std::int64_t Tracks[] = {9, 18, 37};
constexpr double TargetRatio = 0.6;
// The peak of a long burn may pass the peak of a short one by less than the packet queue's
// size (128 packets of 64 KB): anything more grows with the layout.
constexpr double MemoryAllowanceMiB = 8;
std::int64_t Mp3Bytes = 0;
// The highest peak of any burn of each length, in MiB.
std::map<std::int64_t, double> PeakMiB;

bool MakeMp3() {
    return MakeTwoMinuteMp3(Mp3Bytes);
}

// The process's resident peak, in MiB, since the last ResetPeak.
double ResidentPeakMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

void ResetPeak() {
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// What is wrong with the burned disc (empty: nothing).
QString DiscProblem(const TSaoBurn& burn, const std::vector<TTrackImageData>& layout) {
    if (!burn.Error.isEmpty())
        return burn.Error;
    const auto& tracks = burn.Disc->Tracks();
    if (tracks.size() != layout.size())
        return QString("%1 tracks for %2").arg(tracks.size()).arg(layout.size());
    for (std::size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].End - tracks[t].Start != layout[t].SectorCount)
            return QString("track %1 has %2 sectors for %3")
                .arg(t + 1)
                .arg(tracks[t].End - tracks[t].Start)
                .arg(layout[t].SectorCount);
    return {};
}

void BM_SessionAtOnceBurn(benchmark::State& state) {
    const std::vector<TTrackImageData> layout = Mp3Layout(TwoMinuteMp3(), Mp3Bytes, int(state.range(0)));
    QString problem;
    for (auto _ : state) {
        Untimed(state, ResetPeak);
        TSaoBurn burn = BurnSessionAtOnce(layout, WorkPath("growth.disc"));
        Untimed(state, [&] {
            double& peak = PeakMiB[state.range(0)];
            peak = std::max(peak, ResidentPeakMiB());
            problem = DiscProblem(burn, layout);
            // The disc and its file go before the next burn's clock starts.
            burn.Disc.reset();
            QFile::remove(WorkPath("growth.disc"));
        });
    }
    Check(state, QString("a burn of %1 MP3s holds them all, each as long as it decodes").arg(state.range(0)),
          problem);
}
BENCHMARK(BM_SessionAtOnceBurn)->Apply(GrowthTimed<Tracks[0], Tracks[1], Tracks[2]>);

// The decoding of the burn's MP3s in the packets the burn reads them in (27 sectors).
void BM_DecodeOnOneThread(benchmark::State& state) {
    std::vector<unsigned char> packet(27 * 2352);
    std::int64_t decoded = 0;
    for (auto _ : state) {
        decoded = 0;
        for (std::int64_t track = 0; track < state.range(0); ++track) {
            auto reader = std::make_unique<TGetMP3DecodedData>(TwoMinuteMp3());
            for (std::int64_t left = Mp3Bytes; left > 0 && reader->Opened();) {
                const std::int64_t bytes = std::min<std::int64_t>(left, std::int64_t(packet.size()));
                if (!reader->Read(packet.data(), bytes))
                    break;
                left -= bytes;
                decoded += bytes;
            }
        }
    }
    Check(state, QString("%1 MP3s decode whole").arg(state.range(0)), decoded == state.range(0) * Mp3Bytes);
}
BENCHMARK(BM_DecodeOnOneThread)->Apply(GrowthTimed<Tracks[0], Tracks[1], Tracks[2]>);

std::vector<TPeerPair> Pairs() {
    std::vector<TPeerPair> pairs;
    for (std::int64_t tracks : Tracks)
        pairs.push_back(
            {Burn + "/" + std::to_string(tracks), Decode + "/" + std::to_string(tracks), TargetRatio});
    return pairs;
}

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv, {.Prepare = MakeMp3, .Pairs = Pairs(), .Report = [] {
                         PrintGrowth(Burn, "two-minute track", Tracks[0], Tracks[2], 1.3);
                         if (PeakMiB.size() != std::size(Tracks))
                             return;
                         const double growth = PeakMiB[Tracks[2]] - PeakMiB[Tracks[0]];
                         std::printf("Peak memory of a burn: %.1f MiB at 18 minutes, %.1f MiB "
                                     "at 36, %.1f MiB at 74 (growth below %.0f MiB) %s\n",
                                     PeakMiB[Tracks[0]], PeakMiB[Tracks[1]], PeakMiB[Tracks[2]],
                                     MemoryAllowanceMiB, growth < MemoryAllowanceMiB ? "met" : "NOT met");
                     }});
}
