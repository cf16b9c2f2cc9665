// The DVD recorder on a busy machine: the window plays title 3 of the generated test disc
// (13 s, a 1 kHz tone at -18 dBFS on its first audio stream) through the disc's engine to a
// private sound server while as many busy threads as processors run beside it, against
// paplay playing ffmpeg's decode of that title's stream, cut from the disc's video file, with
// the disc player's buffer sizes to the same server in the same run. The title must play in
// the time its sound lasts, and what the sink's monitor records meanwhile must hold sound, not
// silence, and be the title's sound as ffmpeg decodes it: as long, as loud, the stream chosen.

#include "dvdrecorder/DVDXS.h"
#include "platform/dvd/DVDPlayer.h"
#include "support/DVDFixtures.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include "SoundRun.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int Title = 3;
// The disc player's output: 16 buffers of 4,096 bytes.
constexpr int BufferSize = 4096, NumBuffers = 16;
constexpr double SoundShareWanted = 0.95;
constexpr double RatioTarget = 1.05;
// How much shorter the heard sound may be than ffmpeg's decode, and how far its level may stray.
constexpr double LengthSlackSeconds = 0.3, LevelSlackDb = 1.0;
constexpr int TenthFrames = 4410;

// The disc with a title menu: its first play shows a silent still, so that the monitor hears
// nothing before the title chosen from the window's menu.
QString Disc() {
    return DVDFixture("menu");
}

// ffmpeg's decode of the title's first audio stream, for paplay and as the oracle.
QString Wav() {
    return WorkPath("title.wav");
}

// The title's sound as ffmpeg decodes it: its length (as the monitor's is measured, below) and
// the tone's level.
struct TDecode {
    double Seconds = 0, LevelDb = -200;
};
TDecode& Decode() {
    static TDecode decode;
    return decode;
}

// The figures of all runs, for the report: the least share of tenths of a second with sound,
// the shortest and the longest sound heard, and the level farthest from the decode's.
struct TWorst {
    double Share[2] = {1, 1}; // the window's, paplay's
    double ShortestSeconds = 1e9, LongestSeconds = 0, LevelDb = NAN;
    double PaplaySeconds[2] = {1e9, 0}; // the shortest and the longest sound of paplay's runs
    int HogThreads = 0;
};
TWorst& Worst() {
    static TWorst worst;
    return worst;
}

// The first and the last sector, in the title set's video file, of the cells of its
// program chain pgc (from 1), as its information file lists them; false when it cannot be
// read. The title set's chains are the disc's titles in order.
bool ChainSectors(const QString& ifo, int pgc, quint32& first, quint32& last) {
    QFile file(ifo);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    auto u32 = [&](qint64 at) {
        return at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : quint32(0);
    };
    auto u16 = [&](qint64 at) {
        return at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : quint16(0);
    };
    // The table of program chains: its sector at 0xCC, then its count, and eight bytes a
    // chain with the chain's offset at 4. A chain: its cell count at 3, the offset of its
    // table of cells at 0xE8, 24 bytes a cell with its first sector at 8 and its last at 20.
    const qint64 table = qint64(u32(0xCC)) * 2048;
    if (table <= 0 || pgc < 1 || pgc > u16(table))
        return false;
    const qint64 chain = table + u32(table + 8 + (pgc - 1) * 8 + 4);
    const int cells = chain + 3 < data.size() ? quint8(data[chain + 3]) : 0;
    const qint64 cellTable = chain + u16(chain + 0xE8);
    if (cells == 0 || cellTable + cells * 24 > data.size())
        return false;
    first = u32(cellTable + 8);
    last = u32(cellTable + (cells - 1) * 24 + 20);
    return first <= last;
}

// Where the sound of 16-bit stereo samples starts and ends: its first and its last frame louder
// than -40 dBFS (none: First > Last).
struct TSpan {
    qint64 First = 0, Last = -1;
    double Seconds() const { return double(Last + 1 - First) / 44100; }
};
TSpan LoudSpan(const QByteArray& samples) {
    const auto* s = reinterpret_cast<const std::int16_t*>(samples.constData());
    auto loud = [&](qint64 frame) { return std::abs(int(s[2 * frame])) > 328; };
    TSpan span{0, samples.size() / 4 - 1};
    while (span.First <= span.Last && !loud(span.First))
        ++span.First;
    while (span.Last >= span.First && !loud(span.Last))
        --span.Last;
    return span;
}

// The median, over the tenths of a second of 16-bit stereo samples that hold sound, of the
// tone's level in them (-200 when none does).
double ToneLevel(const QByteArray& samples, double frequency) {
    const std::vector<bool> tenths = SoundTenths(samples);
    const auto* s = reinterpret_cast<const std::int16_t*>(samples.constData());
    std::vector<double> levels;
    for (std::size_t i = 0; i < tenths.size(); ++i)
        if (tenths[i])
            levels.push_back(ToneLevelDb(s + i * TenthFrames * 2, TenthFrames, frequency));
    if (levels.empty())
        return -200;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The test discs (made once per build tree), the title's part of the video file cut out,
// and ffmpeg's decode of its first audio stream (id 0x80, the "en" one) at the output's rate.
bool Prepare() {
    if (QProcess::execute("bash", {TARNWICK_DVD_SCRIPT, TARNWICK_DVD_FIXTURES}) != 0)
        return false;
    quint32 first = 0, last = 0;
    QFile vob(Disc() + "/VIDEO_TS/VTS_01_1.VOB"), cut(WorkPath("title.vob"));
    if (!ChainSectors(Disc() + "/VIDEO_TS/VTS_01_0.IFO", Title, first, last) ||
        !vob.open(QIODevice::ReadOnly) || !vob.seek(qint64(first) * 2048) ||
        !cut.open(QIODevice::WriteOnly) ||
        cut.write(vob.read(qint64(last - first + 1) * 2048)) != qint64(last - first + 1) * 2048)
        return false;
    cut.close();
    if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", cut.fileName(), "-map", "0:#0x80", "-ar",
                                     "44100", "-ac", "2", "-c:a", "pcm_s16le", Wav()}) != 0)
        return false;
    const QByteArray decode = SoxRawSamples(Wav());
    const TSpan span = LoudSpan(decode);
    Decode() = {span.Seconds(), ToneLevel(decode, 1000)};
    // A program folder of its own.
    const QString app = WorkPath("solvane/");
    if (!QDir().mkpath(app) || !QDir().mkpath(WorkPath("nodrives")))
        return false;
    qputenv("TARNWICK_APP_DIR", QFile::encodeName(app));
    return Decode().Seconds > 12 && Decode().LevelDb > -30;
}

// Serves the window until done holds, or for ms; the window's events wake it.
bool Serve(QEventLoop& loop, const bool& done, int ms) {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    while (!done && deadline.isActive())
        loop.exec();
    return done;
}

// "Chapter 1" under "Title n" of the window's "Titles : Chapters".
QAction* FirstChapterItem(TSolvane& window, int title) {
    for (QAction* t : window.TitlesChapters1->actions())
        if (t->text() == QString("Title %1").arg(title) && t->menu())
            for (QAction* c : t->menu()->actions())
                if (c->text() == "Chapter 1")
                    return c;
    return nullptr;
}

// What the monitor heard of a play that started at from (bytes of its recording): the share of
// tenths of a second that held sound, from the first that did, over the decode's length; how
// long the sound went on, from its first sample to its last louder than -40 dBFS; the time from
// the start to that last one; and the levels of the first stream's tone and of the other's.
struct THeard {
    double Share = 0, Seconds = 0, WallSeconds = 0, LevelDb = -200, OtherLevelDb = -200;
};
THeard Hear(const QByteArray& samples, qint64 from) {
    THeard heard;
    heard.Share = SoundShare(samples, Decode().Seconds);
    const TSpan span = LoudSpan(samples);
    if (span.First > span.Last)
        return heard;
    heard.Seconds = span.Seconds();
    heard.WallSeconds = double(span.Last + 1 - from / 4) / 44100;
    const QByteArray sound = samples.mid(span.First * 4, (span.Last + 1 - span.First) * 4);
    heard.LevelDb = ToneLevel(sound, 1000);
    heard.OtherLevelDb = ToneLevel(sound, 440);
    return heard;
}

// Notes a run's figures for the report.
void NoteHeard(const THeard& heard) {
    TWorst& worst = Worst();
    worst.Share[0] = std::min(worst.Share[0], heard.Share);
    worst.ShortestSeconds = std::min(worst.ShortestSeconds, heard.Seconds);
    worst.LongestSeconds = std::max(worst.LongestSeconds, heard.Seconds);
    if (std::isnan(worst.LevelDb) ||
        std::abs(heard.LevelDb - Decode().LevelDb) > std::abs(worst.LevelDb - Decode().LevelDb))
        worst.LevelDb = heard.LevelDb;
}

// The disc's player reads ahead of what is heard (by less than two seconds): the recording goes
// on that long after the title's end was read.
constexpr int PlayOutMs = 2000;

void BM_SolvaneTitle(benchmark::State& state) {
    std::unique_ptr<TSoundRun> run = TSoundRun::Start(state);
    if (!run)
        return;
    Worst().HogThreads = run->Hog->Threads();
    TKeptBoxes boxes;
    auto window =
        std::make_unique<TSolvane>([] { return std::make_unique<TDVDPlayer>(WorkPath("nodrives")); });
    window->DVDLocationX = Disc();
    QEventLoop loop;
    // After the window's own handler: the disc's menu shows (the first play has built the
    // window's menu of titles before), and the title has ended where the disc goes after it.
    bool inMenu = false, inTitle = false, ended = false;
    auto handler = window->DVDGraph.OnEvent;
    window->DVDGraph.OnEvent = [&](const TDVDEvent& e) {
        handler(e);
        if (e.Kind != TDVDEventKind::DomainChange)
            return;
        inMenu = inMenu || e.Domain == TDVDDomain::VideoManagerMenu;
        ended = ended || (inTitle && e.Domain != TDVDDomain::Title);
        inTitle = e.Domain == TDVDDomain::Title;
        loop.quit();
    };
    window->Play1->trigger();
    QAction* chapter = Serve(loop, inMenu, 20000) ? FirstChapterItem(*window, Title) : nullptr;
    Check(state, "the window's menu lists the title",
          chapter && window->TitlesChapters1->menuAction()->isEnabled());
    const int deadlineMs = int(Decode().Seconds * 10000);
    THeard heard;
    for (auto _ : state) {
        // The time from the click to the end of the title's sound on the monitor.
        const qint64 from = run->Sink->Recorded();
        if (chapter) {
            chapter->trigger();
            Serve(loop, ended, deadlineMs);
        }
        heard = Hear(run->Finish(PlayOutMs), from);
        state.SetIterationTime(heard.WallSeconds);
    }
    window.reset();
    NoteHeard(heard);
    state.SetBytesProcessed(std::int64_t(Decode().Seconds * 176400));
    Check(state, "the title plays to its end",
          ended ? QString() : QString("it did not end in %1 s").arg(deadlineMs / 1000));
    Check(state, "the sink's monitor hears the title's sound in at least 95 % of its tenths of a second",
          heard.Share >= SoundShareWanted ? QString() : "sound in " + SharePercent(heard.Share));
    // Gaps on a busy machine make the sound last longer (the share above counts them); it must not
    // start late or end early.
    Check(state,
          "the monitor hears the title's sound for as long as ffmpeg's decode lasts, less 0.3 s at most",
          heard.Seconds >= Decode().Seconds - LengthSlackSeconds
              ? QString()
              : QString("%1 s of sound, the decode %2 s").arg(heard.Seconds).arg(Decode().Seconds));
    Check(state, "the monitor hears the first stream's tone as loud as ffmpeg's decode, without the other",
          std::abs(heard.LevelDb - Decode().LevelDb) <= LevelSlackDb && heard.OtherLevelDb < -40
              ? QString()
              : QString("1 kHz at %1 dB (the decode %2 dB), 440 Hz at %3 dB")
                    .arg(heard.LevelDb, 0, 'f', 1)
                    .arg(Decode().LevelDb, 0, 'f', 1)
                    .arg(heard.OtherLevelDb, 0, 'f', 1));
    Check(state, "the window shows no message",
          boxes.Texts().isEmpty() ? QString() : boxes.Texts().join("; "));
}

void BM_Paplay(benchmark::State& state) {
    std::unique_ptr<TSoundRun> run = TSoundRun::Start(state);
    if (!run)
        return;
    THeard heard;
    for (auto _ : state) {
        const qint64 from = run->Sink->Recorded();
        RunPaplay(state, Wav(), BufferSize, NumBuffers);
        heard = Hear(run->Finish(), from);
        state.SetIterationTime(heard.WallSeconds);
    }
    TWorst& worst = Worst();
    worst.Share[1] = std::min(worst.Share[1], heard.Share);
    worst.PaplaySeconds[0] = std::min(worst.PaplaySeconds[0], heard.Seconds);
    worst.PaplaySeconds[1] = std::max(worst.PaplaySeconds[1], heard.Seconds);
    state.SetBytesProcessed(std::int64_t(Decode().Seconds * 176400));
    Check(state, "the sink's monitor hears paplay's sound in at least 95 % of its tenths of a second",
          heard.Share >= SoundShareWanted ? QString() : "sound in " + SharePercent(heard.Share));
}

// Each run plays thirteen seconds and more: three of each side, timed by what the monitor heard.
void SoundTimed(benchmark::internal::Benchmark* b) {
    PeerTimedManually(b);
    b->Repetitions(3);
}

BENCHMARK(BM_SolvaneTitle)->Apply(SoundTimed);
BENCHMARK(BM_Paplay)->Apply(SoundTimed);

void Report() {
    const TBenchFigures* ours = BenchFigures("BM_SolvaneTitle");
    if (!ours || Decode().Seconds <= 0)
        return;
    const double ratio = ours->Wall / Decode().Seconds;
    const TWorst& worst = Worst();
    std::printf(
        "DVD title %d beside %d busy threads: %.2f s of sound heard %.3f s after the click, wall over "
        "sound %.3f (target at most %.2f, %s); the monitor heard sound in %.0f %% of tenths of a "
        "second (paplay %.0f %%), %.2f to %.2f s of it (paplay %.2f to %.2f s), the tone at %.1f dB "
        "(ffmpeg's decode: %.2f s at %.1f dB)\n",
        Title, worst.HogThreads, Decode().Seconds, ours->Wall, ratio, RatioTarget,
        ratio <= RatioTarget ? "met" : "NOT met", worst.Share[0] * 100, worst.Share[1] * 100,
        worst.ShortestSeconds, worst.LongestSeconds, worst.PaplaySeconds[0], worst.PaplaySeconds[1],
        worst.LevelDb, Decode().Seconds, Decode().LevelDb);
}

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv,
        {.Prepare = Prepare, .Pairs = {{"BM_SolvaneTitle", "BM_Paplay", 0.95}}, .Report = Report});
}
