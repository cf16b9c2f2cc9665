// The MP3-to-CD-audio feed of a burn (27-sector packets from the program's decoder)
// against the mpg123 command decoding the same file to raw PCM, in the same run.

#include "engine/burn/GetMP3DecodedData.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
// The feed may cost little more than the decoding itself.
constexpr double TargetRatio = 0.9;
// The last run's speed against mpg123 (its time over ours), by the file's sample rate.
std::map<int, double> Ratios;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The time the feed takes to decode the whole file in packets; -1 when it fails.
double FeedSeconds(const QString& mp3, std::int64_t& bytes) {
    auto start = std::chrono::steady_clock::now();
    auto reader = std::make_unique<TGetMP3DecodedData>(mp3);
    std::vector<char> packet(27 * 2352);
    bytes = 0;
    while (!reader->Ended()) {
        if (!reader->Read(packet.data(), std::int64_t(packet.size())))
            return -1;
        bytes += std::int64_t(packet.size());
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

// A two-minute tone, encoded by lame at the given rate.
bool MakeMp3(const QString& dir, const QString& mp3, int rate) {
    QString wav = dir + "/bench.wav";
    QProcess sox, lame;
    sox.start("sox", {"-n", "-r", QString::number(rate), "-c", "2", "-b", "16", wav, "synth", "120", "sine",
                      "220-3520", "vol", "0.5"});
    if (!sox.waitForFinished(-1) || sox.exitCode() != 0)
        return false;
    lame.start("lame", {"--quiet", "--resample", QString::number(rate / 1000.0), wav, mp3});
    return lame.waitForFinished(-1) && lame.exitCode() == 0;
}

double Mpg123Seconds(const QStringList& args) {
    auto start = std::chrono::steady_clock::now();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("mpg123", args);
    p.waitForFinished(-1);
    return Seconds(std::chrono::steady_clock::now() - start);
}

void Compare(benchmark::State& state, int rate) {
    QTemporaryDir dir;
    QString mp3 = dir.filePath("bench.mp3");
    if (!MakeMp3(dir.path(), mp3, rate)) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    QStringList args{"-q", "--no-gapless", "-s", mp3};
    if (rate != 44100)
        args = QStringList{"-q", "--no-gapless", "-r", "44100", "--stereo", "-s", mp3};
    double feed = 0, peer = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        double f = FeedSeconds(mp3, bytes);
        if (f < 0) {
            state.SkipWithError("the feed could not decode the file");
            return;
        }
        double m = Mpg123Seconds(args);
        feed += f;
        peer += m;
        state.SetIterationTime(f);
    }
    double audioSeconds = double(bytes) / 176400.0 * double(state.iterations());
    state.counters["feed_x_realtime"] = audioSeconds / feed;
    state.counters["mpg123_x_realtime"] = audioSeconds / peer;
    state.counters["ratio_vs_mpg123"] = Ratios[rate] = peer / feed;
    state.SetBytesProcessed(bytes * state.iterations());
}

void BM_Mp3FeedVsMpg123_44100(benchmark::State& state) {
    Compare(state, 44100);
}
void BM_Mp3FeedVsMpg123_48000(benchmark::State& state) {
    Compare(state, 48000);
}
BENCHMARK(BM_Mp3FeedVsMpg123_44100)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mp3FeedVsMpg123_48000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [rate, ratio] : Ratios)
        std::printf("MP3 feed of a %d Hz file: %.2f times as fast as mpg123 -s (target %.2f) %s\n", rate,
                    ratio, TargetRatio, ratio >= TargetRatio ? "met" : "NOT met");
    return 0;
}
