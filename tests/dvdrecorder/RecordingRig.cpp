/*
 * Drives the recorder window through recordings on a virtual clock and measures the resulting
 * sound files. RunClock is the engine: it alternates between serving the window and moving the
 * clock, and lets SoundBehind stop the clock while capture or playback lags. A recording goes
 * through StartRecording, RunClock and StopRecording in that order, which leave the figures that
 * HoldsTheRecording then compares with the WAV's data chunk. The free functions at the end work on
 * files alone, through sox or by correlating samples.
 */
#include "RecordingRig.h"

#include "audio/chain/MMWaveIn.h"
#include "platform/dvd/DVDPlayer.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Threads.h"
#include "support/DVDFixtures.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

// The factory writes Fake and reads NoDrives, both declared before Window and so already
// initialised whenever Window calls it. With Discs, Fake stays null, which SoundBehind uses to
// tell the two kinds of navigator apart.
TRecordingRig::TRecordingRig(TNavigator navigator)
    : Window([this, navigator]() -> std::unique_ptr<TDVDNavigator> {
          if (navigator == Discs)
              return std::make_unique<TDVDPlayer>(NoDrives.path());
          auto fake = std::make_unique<TFakeDVDNavigator>();
          Fake = fake.get();
          return fake;
      }) {
    SetWaveBackend(TWaveBackend::Null);
}

TRecordingRig::~TRecordingRig() {
    // The window is closed while the null backend is still selected; only then does the choice go
    // back to Auto for whatever runs after this rig.
    Window.close();
    SetWaveBackend(TWaveBackend::Auto);
}

void TRecordingRig::RunClock(std::uint64_t ms, unsigned pace) {
    const std::uint64_t end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        ServePendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A real millisecond passes before the lag is measured, giving the sound threads time to
        // catch up with the previous step.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (SoundBehind())
            Clock.Hold();
        else
            Sleep(unsigned(std::min<std::uint64_t>(pace, end - GetTickCount64())));
    }
    // The last step ends the loop before anything it made due is served, so one more round is
    // needed.
    ServePendingCalls();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TRecordingRig::TLagWatch::Holds(std::int64_t done, std::int64_t due, std::int64_t slack,
                                     std::uint64_t work) {
    // FDone starts at -1, so a first reading of 0 counts as progress and starts the timer before
    // elapsed() is read.
    if (done != FDone || work != FWork) {
        FDone = done;
        FWork = work;
        FSinceProgress.start();
    }
    return due - done > slack && FSinceProgress.elapsed() < 1000;
}

bool TRecordingRig::SoundBehind() {
    bool behind = false;
    if (Window.DSWaveIn->Started()) {
        const std::int64_t recorded = Window.DSWaveIn->Position();
        // A position lower than the last one seen means that the capture restarted. The start is
        // dated back by what is already recorded: 40 ms recorded at clock 1000 gives 960. At clock
        // 1300 the capture is then due 340 ms, and a position of 60 is 280 behind, over the
        // default slack of 250, so the clock holds.
        if (!FCaptureStart || recorded < FCapture.Done()) // a new capture
            FCaptureStart = GetTickCount64() - std::uint64_t(recorded);
        behind = FCapture.Holds(recorded, std::int64_t(GetTickCount64() - *FCaptureStart));
    } else {
        FCaptureStart.reset();
        FCapture = {};
    }
    if (!Fake && Window.DVDGraph.GraphState == gsPlaying) {
        const TPlaybackMix& mix = TPlaybackMix::Instance();
        const auto ms = [](std::int64_t bytes) {
            return bytes * 1000 / TPlaybackMix::Format().BytesPerSecond();
        };
        const auto* player = dynamic_cast<TDVDPlayer*>(&Window.DVDGraph.Navigator());
        // Holds stands before "|| behind" because it also updates the watch; the other way round,
        // a lagging capture would short-circuit it and the player's progress would go unnoticed.
        behind = FPlayer.Holds(ms(mix.Written()), ms(mix.Position()), PlayerSlackMs,
                               player ? player->BlocksRead() : 0) ||
                 behind;
    } else {
        FPlayer = {};
    }
    return behind;
}

// The timeout counts real time, since the virtual clock may be standing. The condition is tested
// first, so one that already holds returns without serving the window.
bool TRecordingRig::WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        ServePendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TRecordingRig::RunUntil(const std::function<bool()>& condition) {
    // The condition itself moves the clock, so at least 20 ms pass before the first test of it.
    return WaitFor([&] {
        RunClock(20, 2);
        return condition();
    });
}

bool TRecordingRig::CaptureReaches(std::uint64_t ms) {
    // One buffer (23 ms) may still be due.
    return WaitFor([&] { return std::uint64_t(Window.DSWaveIn->Position()) + 24 >= ms; });
}

void TRecordingRig::Record(std::uint64_t ms, unsigned pace) {
    StartRecording();
    RunClock(ms, pace);
    StopRecording(ms);
}

void TRecordingRig::StartRecording(const std::function<void()>& start) {
    // Read before the start action, so that the clock's run spans the whole capture and can serve
    // as its upper bound in HoldsTheRecording.
    FRecordingStart = GetTickCount64();
    if (start)
        start();
    else
        Window.KamButton13->click();
    ASSERT_EQ(Window.RecordingFlag, "yes");
}

void TRecordingRig::StopRecording(std::uint64_t ms, const std::function<void()>& stop) {
    ASSERT_TRUE(CaptureReaches(ms));
    // The clock stands while this thread stops the recording: the capture takes no more.
    FRecorded = Window.DSWaveIn->Position();
    FRecordingRan = GetTickCount64() - FRecordingStart;
    if (stop)
        stop();
    else
        Window.KamButton15->click();
    ASSERT_EQ(Window.RecordingFlag, "no");
}

testing::AssertionResult TRecordingRig::HoldsTheRecording(std::uint64_t ms) const {
    const TWavLayout layout = ReadWavLayout(Recording());
    const std::int64_t held = layout.DataBytes * 1000 / TPlaybackMix::Format().BytesPerSecond();
    // One buffer (23 ms) may still have been due when the capture was seen to reach ms.
    if (held != FRecorded || FRecorded + 24 < std::int64_t(ms) || FRecorded > std::int64_t(FRecordingRan))
        return testing::AssertionFailure()
               << "storedvd.wav holds " << held << " ms, the capture recorded " << FRecorded << " ms in "
               << FRecordingRan << " ms of clock, " << ms << " ms asked";
    return testing::AssertionSuccess();
}

void TRecordingRig::Play(const QString& location) {
    Window.DVDLocationX = location;
    Window.Play1->trigger();
    ASSERT_EQ(Window.DVDGraph.GraphState, gsPlaying);
}

void TRecordingRig::PlayTitle(int title) {
    Play(DVDFixture("video"));
    // Title 1 must be showing before the jump, so the second wait sees the label change as a
    // result of PlayChapterInTitle.
    ASSERT_TRUE(RunUntil([&] { return Window.Label3->text() == "Title: 1"; }));
    ASSERT_TRUE(Window.DVDGraph.Navigator().PlayChapterInTitle(title, 1));
    ASSERT_TRUE(RunUntil([&] { return Window.Label3->text() == QStringLiteral("Title: %1").arg(title); }));
}

QString TRecordingRig::Commands() const {
    QString out;
    for (auto [button, item] :
         {std::pair{Window.KamButton13, Window.RecordDVD1},
          std::pair{Window.KamButton15, Window.StopRecording1},
          std::pair{Window.KamButton16, Window.Preview1}, std::pair{Window.KamButton14, Window.SaveAsMP31}})
        out += button->isEnabled() != item->isEnabled() ? QStringLiteral("?")
               : button->isEnabled()                    ? QStringLiteral("1")
                                                        : QStringLiteral("0");
    return out;
}

TWavLayout ReadWavLayout(const QString& path) {
    TWavLayout layout;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return layout;
    // The first chunk follows the 12 bytes of RIFF id, size and WAVE id. With a 16-byte fmt chunk
    // first, the walk goes from 12 to 36 and finds the samples at 44.
    qint64 at = 12;
    while (file.seek(at)) {
        const QByteArray head = file.read(8);
        // A file without a data chunk ends here on a short read, leaving both numbers at -1.
        if (head.size() < 8)
            break;
        const qint64 size = qFromLittleEndian<quint32>(head.constData() + 4);
        if (head.startsWith("data")) {
            layout.DataOffset = at + 8;
            layout.DataBytes = size;
            if (file.seek(at + 8 + size + (size & 1)))
                layout.AfterData = file.read(4);
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return layout;
}

namespace {
double SoxStat(const QString& path, double start, double seconds, const QString& name) {
    // The stat effect prints its figures to standard error, so r.Err is parsed; name is used as a
    // regular expression. The result is -1 when no figure is found.
    const TToolResult r = RunTool(
        "sox", {path, "-n", "trim", QString::number(start), QString::number(seconds), "remix", "1", "stat"});
    const QRegularExpression line(name + QStringLiteral(":\\s+(-?[0-9.]+)"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(r.Err));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}
} // namespace

double RoughFrequency(const QString& path, double start, double seconds) {
    return SoxStat(path, start, seconds, QStringLiteral("Rough\\s+frequency"));
}

double MaximumAmplitude(const QString& path, double start, double seconds) {
    return SoxStat(path, start, seconds, QStringLiteral("Maximum amplitude"));
}

double LeastWindowCorrelation(const QString& recording, const QString& decode) {
    const std::vector<double> heard = Channel(SoxRawSamples(recording)),
                              played = Channel(SoxRawSamples(decode));
    constexpr std::size_t kTenth = 4410, kStride = 5 * kTenth;
    double least = 1;
    int windows = 0;
    std::optional<std::size_t> lag; // where the tenth before was found
    // The first and last tenths of the recording are left out, so its edges do not count. A
    // recording too short for one window gives 0, not the untouched 1.
    for (std::size_t at = kTenth; at + 2 * kTenth <= heard.size(); at += kStride, ++windows) {
        std::size_t from = 0, to = played.size();
        if (lag) {
            // With the previous tenth found at L, the next is expected at L + 22050. The search
            // covers L + 17640 to L + 30870, three tenths long, so a match may start up to 4410
            // samples either side.
            from = *lag + kStride - kTenth;
            to = std::min(to, *lag + kStride + 2 * kTenth);
        }
        const TMatch match = from < to
                                 ? BestMatch(std::vector<double>(played.begin() + qsizetype(from),
                                                                 played.begin() + qsizetype(to)),
                                             std::vector<double>(heard.begin() + qsizetype(at),
                                                                 heard.begin() + qsizetype(at + kTenth)))
                                 : TMatch{};
        // match.Lag counts from the start of the searched slice; adding from makes it a position
        // in the whole decode for the next window.
        lag = from + match.Lag;
        least = std::min(least, match.Correlation);
    }
    return windows > 0 ? least : 0;
}

namespace {
// The normalised correlation of n values of a from aFrom with n values of b from bFrom (0
// where a stretch runs past its end or is silent).
double Correlation(const std::vector<double>& a, std::size_t aFrom, const std::vector<double>& b,
                   std::size_t bFrom, std::size_t n) {
    if (aFrom + n > a.size() || bFrom + n > b.size())
        return 0;
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        dot += a[aFrom + i] * b[bFrom + i];
        aa += a[aFrom + i] * a[aFrom + i];
        bb += b[bFrom + i] * b[bFrom + i];
    }
    // Dividing by both energies takes loudness out: if b is a doubled, dot is 2S and the root of S
    // * 4S is also 2S, giving 1.
    return aa > 0 && bb > 0 ? dot / std::sqrt(aa * bb) : 0;
}
} // namespace

double LeastCorrelationAlong(const QString& recording, const QString& decode) {
    const std::vector<double> heard = Channel(SoxRawSamples(recording)),
                              played = Channel(SoxRawSamples(decode));
    constexpr std::size_t kTenth = 4410;
    std::size_t first = 0;
    // Samples below 300 in magnitude count as lead-in silence, so the alignment rests on a tenth
    // with sound in it.
    while (first < heard.size() && std::abs(heard[first]) < 300)
        ++first;
    if (first + kTenth > heard.size())
        return 0;
    const std::size_t lag = BestMatch(played, std::vector<double>(heard.begin() + qsizetype(first),
                                                                  heard.begin() + qsizetype(first + kTenth)))
                                .Lag;
    double least = 1;
    // The lag is found once and never searched again, so a gap or a repeat shifts all that follows
    // and lowers its correlation. A remainder shorter than a tenth is not compared.
    for (std::size_t at = first; at + kTenth <= heard.size(); at += kTenth)
        least = std::min(least, Correlation(heard, at, played, lag + (at - first), kTenth));
    return least;
}
