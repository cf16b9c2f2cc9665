// The main window's player on a busy machine: ten seconds of music played through its chain
// (source, equalizer, volume, output of 20 buffers of 8,192 bytes, connector) to a private
// sound server while as many busy threads as processors run beside it, against paplay playing
// the decode of the same music with the same buffer sizes to the same server in the same run.
// The play must last as long as its sound, its reported position must follow the wall clock,
// and what the sink's monitor records meanwhile must hold sound, not silence.

#include "audio/chain/MMWaveOut.h"
#include "mainwindow/PlaylistView.h"
#include "mainwindow/Unit1.h"
#include "support/PositionWatch.h"

#include "Music.h"
#include "SoundRun.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int Seconds = 10;
constexpr int BufferSize = 8192, NumBuffers = 20;
// The most the position may stray from the wall clock, and the least share of tenths of a
// second the monitor must hear sound in.
constexpr std::int64_t PositionSlackMs = 200;
constexpr double SoundShareWanted = 0.95;
constexpr double RatioTarget = 1.05;

QString Mp3() {
    return WorkPath("music.mp3");
}

// The decode of the music by mpg123, for paplay.
QString Wav() {
    return WorkPath("music.wav");
}

// The length of the sound, as sox reads the decode.
double& AudioSeconds() {
    static double seconds = 0;
    return seconds;
}

// The worst figures of all runs, for the report.
struct TWorst {
    std::int64_t PositionMs = 0, StartMs = 0;
    double Share[2] = {1, 1}; // the player's, paplay's
    int HogThreads = 0;
};
TWorst& Worst() {
    static TWorst worst;
    return worst;
}

bool Prepare() {
    if (!MakeMusicMp3(Mp3(), Seconds) || QProcess::execute("mpg123", {"-q", "-w", Wav(), Mp3()}) != 0)
        return false;
    QProcess soxi;
    soxi.start("soxi", {"-D", Wav()});
    if (!soxi.waitForFinished(-1) || soxi.exitCode() != 0)
        return false;
    AudioSeconds() = soxi.readAllStandardOutput().trimmed().toDouble();
    // A program folder that has seen its first run, so that the window starts playing nothing.
    const QString app = WorkPath("app/");
    QFile license(app + "License.txt");
    if (!QDir().mkpath(app) || !license.open(QIODevice::WriteOnly) || license.write("started") < 0)
        return false;
    qputenv("TARNWICK_APP_DIR", QFile::encodeName(app));
    return AudioSeconds() > Seconds - 1;
}

// The share of the monitor's tenths of a second that held the music.
double MusicShare(TSoundRun& run) {
    return SoundShare(run.Finish(), AudioSeconds());
}

void BM_PlayerChain(benchmark::State& state) {
    std::unique_ptr<TSoundRun> run = TSoundRun::Start(state);
    if (!run)
        return;
    Worst().HogThreads = run->Hog->Threads();
    TKeptBoxes boxes;
    auto window = std::make_unique<Tmaster>();
    window->ListBox2->addItems({Mp3()});
    window->AddListedFiles();
    window->mainlist->SelectRow(0);
    Check(state, "the player's output holds 20 buffers of 8,192 bytes, as paplay's stream does",
          window->MMWaveOutx1->BufferSize() == BufferSize && window->MMWaveOutx1->NumBuffers() == NumBuffers);
    QEventLoop loop;
    bool ended = false;
    // After the player's own handler: with its one item played, the player rests.
    auto handler = window->MMWaveOutx1->OnStop;
    window->MMWaveOutx1->OnStop = [&](QObject* sender) {
        handler(sender);
        ended = true;
        loop.quit();
    };
    const auto lengthMs = std::int64_t(AudioSeconds() * 1000);
    std::optional<TPositionWatch> watch;
    for (auto _ : state) {
        window->DFWImageButton11Click();
        watch.emplace([out = window->MMWaveOutx1] { return out->Position(); }, lengthMs);
        QTimer::singleShot(std::chrono::seconds(10 * Seconds), &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
    }
    watch->Stop();
    window.reset();
    const double share = MusicShare(*run);
    TWorst& worst = Worst();
    worst.PositionMs = std::max(worst.PositionMs, watch->WorstMs());
    worst.StartMs = std::max(worst.StartMs, watch->StartMs());
    worst.Share[0] = std::min(worst.Share[0], share);
    state.SetBytesProcessed(std::int64_t(AudioSeconds() * 176400));
    Check(state, "the player plays the whole sound",
          !ended ? QString("it did not end in %1 s").arg(10 * Seconds)
          : watch->LastMs() < lengthMs - PositionSlackMs
              ? QString("its position reached %1 ms of %2").arg(watch->LastMs()).arg(lengthMs)
              : QString());
    Check(state, "the player's position keeps within 200 ms of the wall clock",
          watch->WorstMs() <= PositionSlackMs ? QString()
                                              : QString("it strayed %1 ms").arg(watch->WorstMs()));
    Check(state, "the sink's monitor hears the player's sound in at least 95 % of its tenths of a second",
          share >= SoundShareWanted ? QString() : "sound in " + SharePercent(share));
    Check(state, "the player shows no message",
          boxes.Texts().isEmpty() ? QString() : boxes.Texts().join("; "));
}

void BM_Paplay(benchmark::State& state) {
    std::unique_ptr<TSoundRun> run = TSoundRun::Start(state);
    if (!run)
        return;
    Worst().HogThreads = run->Hog->Threads();
    for (auto _ : state)
        if (!RunPaplay(state, Wav(), BufferSize, NumBuffers))
            break;
    const double share = MusicShare(*run);
    Worst().Share[1] = std::min(Worst().Share[1], share);
    state.SetBytesProcessed(std::int64_t(AudioSeconds() * 176400));
    Check(state, "the sink's monitor hears paplay's sound in at least 95 % of its tenths of a second",
          share >= SoundShareWanted ? QString() : "sound in " + SharePercent(share));
}

// Each run plays ten seconds and more: three of each side.
void SoundTimed(benchmark::internal::Benchmark* b) {
    PeerTimed(b);
    b->Repetitions(3);
}

BENCHMARK(BM_PlayerChain)->Apply(SoundTimed);
BENCHMARK(BM_Paplay)->Apply(SoundTimed);

void Report() {
    const TBenchFigures* ours = BenchFigures("BM_PlayerChain");
    if (!ours || AudioSeconds() <= 0)
        return;
    const double ratio = ours->Wall / AudioSeconds();
    const TWorst& worst = Worst();
    std::printf("player chain beside %d busy threads: %.2f s of sound in %.3f s, wall over sound %.3f "
                "(target at most %.2f, %s); sound from %lld ms after the click, position within %lld ms of "
                "the wall clock from then on (at most %lld); "
                "the monitor heard sound in %.0f %% of tenths of a second (paplay %.0f %%)\n",
                worst.HogThreads, AudioSeconds(), ours->Wall, ratio, RatioTarget,
                ratio <= RatioTarget ? "met" : "NOT met", static_cast<long long>(worst.StartMs),
                static_cast<long long>(worst.PositionMs), static_cast<long long>(PositionSlackMs),
                worst.Share[0] * 100, worst.Share[1] * 100);
}

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv, {.Prepare = Prepare, .Pairs = {{"BM_PlayerChain", "BM_Paplay", 0.95}}, .Report = Report});
}
