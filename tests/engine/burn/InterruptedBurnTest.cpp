// Burns killed at random moments (SIGKILL, as a crash or a power cut ends them), by every
// method, onto a blank CD-R and onto one holding a closed session: the disc file always
// loads, as the disc a recorder would hold after the same interruption (untouched, finished,
// or unfinished: the tracks written to their end readable and no further write taken), and
// the export and a second burn meet it as they would meet that disc.

#include "engine/burn/DriveSelector.h"
#include "engine/status/Status.h"
#include "platform/emudrive/SectorStore.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"
#include "support/SparseFiles.h"
#include "support/Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Runs = 20;
const char* const StatusNames[] = {"blank", "open", "appendable", "complete", "damaged"};

struct TKillCase {
    const char* Method; // as the burn child takes it
    bool Session;       // onto a disc holding a closed session, else onto a blank CD-R
};

void PrintTo(const TKillCase& c, std::ostream* os) {
    *os << c.Method << (c.Session ? " onto a disc with a session" : " onto a blank disc");
}

// The highest block a disc file holds, from its size; below every address when it holds none.
std::int32_t HighestBlock(const QString& disc) {
    const qint64 size = QFileInfo(disc).size();
    if (size <= TSectorStore::StateSize)
        return TSectorStore::FirstLba - 1;
    return std::int32_t((size - TSectorStore::StateSize) / TSectorStore::RecordSize) +
           TSectorStore::FirstLba - 1;
}

struct TChildRun {
    bool Killed = false;
    bool Ended = false;                // exited by itself, with code 0
    std::vector<std::int32_t> Highest; // the disc file's highest block at each change seen
    QByteArray Log;
};

// Runs the burn child on the disc file and kills it at the killAt-th change of the disc's
// folder it sees (never when killAt is negative). Waits on the folder's changes and on the
// child's end, nothing else.
TChildRun RunBurnChild(const QString& disc, const char* method, const QString& layoutFolder, int killAt) {
    TChildRun run;
    const QString folder = QFileInfo(disc).absolutePath();
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MODIFY | IN_CREATE | IN_MOVED_TO);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", folder); // what a killed child leaves goes with the test's folder
    const QString log = disc + ".log";
    const pid_t pid = SpawnTool(QCoreApplication::applicationDirPath() + "/test_burn_child",
                                {disc, "cdr80", method, layoutFolder}, env.toStringList(), log);
    EXPECT_GT(pid, 0);
    const int ended = int(::syscall(SYS_pidfd_open, pid, 0));
    EXPECT_GE(ended, 0);
    int seen = 0;
    for (;;) {
        pollfd fds[2] = {{ended, POLLIN, 0}, {watch, POLLIN, 0}};
        if (::poll(fds, 2, 120000) <= 0) {
            ADD_FAILURE() << "the burn child neither ended nor changed its disc";
            ::kill(pid, SIGKILL);
            break;
        }
        if (fds[0].revents)
            break;
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        run.Highest.push_back(HighestBlock(disc));
        if (seen++ == killAt) {
            ::kill(pid, SIGKILL);
            run.Killed = true;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.Log = ReadAll(log);
    ::close(ended);
    ::close(watch);
    return run;
}

class InterruptedBurn : public ::testing::TestWithParam<TKillCase> {
protected:
    void SetUp() override {
        Layout = KillTestLayout(Dir.path());
        if (GetParam().Session) {
            // One closed session (track-at-once closes its session for another).
            Prepared = Dir.filePath("session.disc");
            const TChildRun run = RunBurnChild(Prepared, "tao", Dir.path(), -1);
            ASSERT_TRUE(run.Ended) << run.Log.toStdString();
        }
    }

    // A fresh disc for a run: a blank one (no file yet) or a copy of the prepared session.
    QString NewDisc(int run) {
        const QString disc = Dir.filePath(QString("run-%1/disc").arg(run));
        QDir().mkpath(QFileInfo(disc).path());
        if (!Prepared.isEmpty())
            CopySparse(Prepared, disc);
        return disc;
    }

    // Every finished track holds its row of the layout (the prepared session's tracks and
    // the second burn's follow the same rows). A raw burn cut short knows its tracks from the
    // lead-in alone, so a track may run on over the next one's pregap.
    void ExpectFinishedTracksHoldTheLayout(const TDisc& disc) {
        const std::vector<TTrack> finished = disc.FinishedTracks();
        for (size_t k = 0; k < finished.size(); ++k) {
            const TTrackImageData& row = Layout[k % Layout.size()];
            const TTrack& t = finished[k];
            ASSERT_GE(t.End - t.Start, row.SectorCount) << "track " << t.Number;
            ASSERT_LE(t.End - t.Start, row.SectorCount + Layout[(k + 1) % Layout.size()].Pregap)
                << "track " << t.Number;
            const QByteArray file = ReadAll(row.FileName);
            QByteArray sector(Sector, '\0');
            for (int i = 0; i < row.SectorCount; ++i) {
                ASSERT_TRUE(
                    disc.ReadSector(t.Start + i, reinterpret_cast<std::uint8_t*>(sector.data()), nullptr));
                ASSERT_EQ(sector, file.mid(qsizetype(i) * Sector, Sector))
                    << "track " << t.Number << " block " << i;
            }
        }
    }

    // The export tool on the disc: the finished tracks, or nothing and a reason.
    void ExpectExport(const QString& disc, size_t finished, bool damaged) {
        const QString cue = disc + ".cue";
        const TToolResult r =
            RunTool(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/tarnwick-disc-export", {disc, cue});
        if (finished == 0) {
            EXPECT_EQ(r.ExitCode, 1) << r.Out.toStdString();
            EXPECT_TRUE(r.Err.contains(damaged ? "a burn that did not finish left nothing readable"
                                               : "the disc holds no track"))
                << r.Err.toStdString();
            EXPECT_FALSE(QFile::exists(cue));
            return;
        }
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out.contains("a burn that did not finish left this disc unfinished"), damaged)
            << r.Out.toStdString();
        EXPECT_EQ(size_t(ReadAll(cue).count("TRACK ")), finished);
    }

    // A second burn, track-at-once, onto the disc as the kill left it.
    void ExpectSecondBurn(const QString& disc, TDiscStatus status) {
        const QByteArray before = SparseDigest(disc);
        TScriptedDialogs dialogs;
        TFakeSleeper sleeper;
        TBurnRig rig(QStringList{"fast-atip/cdr80=" + disc});
        TStatusForm progress;
        QWidget owner;
        std::unique_ptr<TDriveSelectorForm> dialog = NewBurnDialog(owner);
        const std::vector<TTrackImageData> second = {Layout.front()};
        if (status == TDiscStatus::Damaged) {
            // Refused before the recorder hears a write, saying why.
            dialogs.Answer(mrOk);
            ClickBurnOK(*dialog, second, bmTAO);
            ASSERT_EQ(dialogs.Texts().size(), 1);
            EXPECT_TRUE(dialogs.Texts()[0].startsWith(
                "The disc in the recorder was left unfinished by a burn that did not end"))
                << dialogs.Texts()[0].toStdString();
            EXPECT_EQ(rig.Drive().Log().CountOf(0x2A), 0);
            EXPECT_FALSE(progress.isVisible());
        } else {
            ClickBurnOK(*dialog, second, bmTAO);
            ASSERT_TRUE(BurnEnded(progress)) << progress.LogText().toStdString();
            EXPECT_EQ(progress.LogLines().last(), "Recording complete") << progress.LogText().toStdString();
            EXPECT_EQ(dialogs.Texts(), QStringList());
            progress.AllowClose();
            progress.close();
        }
        dialog.reset();
        if (status == TDiscStatus::Damaged) {
            EXPECT_EQ(SparseDigest(disc), before) << "the refused burn changed the disc";
        }
    }

    QTemporaryDir Dir;
    QString Prepared;
    std::vector<TTrackImageData> Layout;
};

TEST_P(InterruptedBurn, TheDiscAlwaysLoadsAsARecorderWouldHoldIt) {
    const TKillCase c = GetParam();
    const bool tao = std::string(c.Method) == "tao";
    // An uninterrupted burn gives the changes a whole burn makes, among which the kills fall.
    const QString whole = NewDisc(Runs);
    const TChildRun reference = RunBurnChild(whole, c.Method, Dir.path(), -1);
    ASSERT_TRUE(reference.Ended) << reference.Log.toStdString();
    const int changes = int(reference.Highest.size());
    // Half the kills fall before the program area is written: the raw burn's lead-out would
    // take most of them otherwise.
    int programChanges = changes;
    if (!c.Session || tao) {
        QString error;
        auto done = TDisc::Recordable(TMedium::CdR80, whole, &error);
        ASSERT_TRUE(done) << error.toStdString();
        ASSERT_FALSE(done->Tracks().empty()) << reference.Log.toStdString();
        const std::int32_t programEnd = done->Tracks().back().End;
        for (int i = 0; i < changes; ++i)
            if (reference.Highest[size_t(i)] >= programEnd) {
                programChanges = i + 1;
                break;
            }
    }

    // Untouched, unfinished, between tracks (an open session), finished.
    using enum TDiscStatus;
    const std::vector<TDiscStatus> expected =
        c.Session
            ? (tao ? std::vector{Appendable, Damaged, Open} : std::vector{Appendable})
            : (tao ? std::vector{Blank, Damaged, Open, Appendable} : std::vector{Blank, Damaged, Complete});
    QRandomGenerator random(QRandomGenerator::global()->generate());
    std::map<std::pair<TDiscStatus, size_t>, int> seen; // end states: status and finished tracks
    for (int i = 0; i < Runs; ++i) {
        SCOPED_TRACE(i);
        const QString disc = NewDisc(i);
        const QByteArray start = QFile::exists(disc) ? SparseDigest(disc) : QByteArray();
        const int killAt = random.bounded(i % 2 ? changes + 1 : programChanges + 1);
        const TChildRun run = RunBurnChild(disc, c.Method, Dir.path(), killAt);
        ASSERT_TRUE(run.Killed || run.Ended) << run.Log.toStdString();

        QString error;
        TDisc::TRefusal refusal = TDisc::TRefusal::None;
        std::unique_ptr<TDisc> loaded =
            TDisc::Recordable(TMedium::CdR80, disc, &error, TDisc::TAccess::Owner, &refusal);
        ASSERT_TRUE(loaded) << "kill at change " << killAt << ": " << error.toStdString();
        const TDiscStatus status = loaded->Status();
        const size_t finished = loaded->FinishedTracks().size();
        ++seen[{status, finished}];
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), status) != expected.end()) << int(status);
        if (c.Session && !tao) {
            // A session-at-once or raw burn needs a blank disc: refused before any write.
            EXPECT_EQ(status, TDiscStatus::Appendable);
            EXPECT_EQ(SparseDigest(disc), start);
        }
        ExpectFinishedTracksHoldTheLayout(*loaded);
        loaded.reset();
        ExpectExport(disc, finished, status == TDiscStatus::Damaged);
        if (status != TDiscStatus::Complete)
            ExpectSecondBurn(disc, status);
        QDir(QFileInfo(disc).path()).removeRecursively();
    }
    std::string states;
    for (const auto& [state, count] : seen)
        states += QString("%1 with %2 tracks: %3; ")
                      .arg(StatusNames[int(state.first)])
                      .arg(state.second)
                      .arg(count)
                      .toStdString();
    RecordProperty("EndStates", states);
}

// A burn that fails half way leaves the disc unfinished: every method's next burn is refused
// before the recorder hears a write, saying why, and a CD-RW until it is erased.
TEST(UnfinishedDisc, RefusesTheNextBurnAndSaysWhy) {
    QTemporaryDir dir;
    const std::vector<TTrackImageData> layout = KillTestLayout(dir.path());
    for (TMedium medium : {TMedium::CdR80, TMedium::CdRw}) {
        SCOPED_TRACE(int(medium));
        TScriptedDialogs dialogs;
        TFakeSleeper sleeper;
        TBurnRig rig("fast-atip");
        rig.InsertBlankDisc(medium);
        TStatusForm progress;
        QWidget owner;
        std::unique_ptr<TDriveSelectorForm> dialog = NewBurnDialog(owner);
        rig.Drive().Faults().Add(TFault::Error(0x2A, {3, 0x0C, 0x00}).After(5));
        ClickBurnOK(*dialog, layout, bmSAO);
        ASSERT_TRUE(BurnEnded(progress)) << progress.LogText().toStdString();
        progress.AllowClose();
        progress.close();
        ASSERT_EQ(rig.Drive().Disc()->Status(), TDiscStatus::Damaged);
        for (int method : {bmSAO, bmRawDAO, bmTAO}) {
            rig.Drive().Log().Clear();
            dialogs.Clear();
            dialogs.Answer(mrOk);
            ClickBurnOK(*dialog, layout, method);
            ASSERT_EQ(dialogs.Texts().size(), 1) << method;
            EXPECT_EQ(dialogs.Texts()[0],
                      QString("The disc in the recorder was left unfinished by a burn that did not end: a "
                              "recorder can write nothing more to it%1. Nothing was written to the disc.")
                          .arg(medium == TMedium::CdRw ? " until it is erased" : ""));
            EXPECT_EQ(rig.Drive().Log().CountOf(0x2A), 0);
            EXPECT_EQ(rig.Drive().Log().CountOf(0x5D), 0); // no cue sheet either
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kills, InterruptedBurn,
                         ::testing::Values(TKillCase{"sao", false}, TKillCase{"raw", false},
                                           TKillCase{"tao", false}, TKillCase{"sao", true},
                                           TKillCase{"raw", true}, TKillCase{"tao", true}),
                         [](const auto& info) {
                             return std::string(info.param.Method) +
                                    (info.param.Session ? "_session" : "_blank");
                         });

} // namespace
