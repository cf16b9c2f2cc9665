/*
 * Drives the ripper window's copy of CD audio tracks to WAV files, on emulated discs, and compares
 * the files with the disc's own samples. A test opens the window on a disc, selects rows, queues
 * the answers to the coming message and file boxes and then starts the copy. That call runs the
 * copy dialog modally, so whatever is to happen during a copy has to be set up before it, as a
 * TDuringCopy. The tests share the fixture's disc, box answers and window; those that loop drop
 * the window and reset the drive list between rounds.
 */
#include "ripper/CDCopy.h"

#include "RipperWindow.h"
#include "audio/acm/MMACMCvt.h"
#include "audio/acm/MMACMDlg.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMWave.h"
#include "platform/mmsystem/AcmAdpcm.h"
#include "platform/mmsystem/AcmGsm.h"
#include "platform/runtime/SessionEnd.h"
#include "ripper/CopyFigures.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"
#include "support/CueSheets.h"
#include "support/Gui.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <optional>

namespace {

constexpr int Track = 300; // frames: 4 s, 20 trigger buffers

class CDCopy : public TRipperWindow {
protected:
    // The free space source is static and would outlive the test, also one that ended early at a
    // failed assertion.
    void TearDown() override {
        TMMCustomWaveFile::SetFreeSpaceSource(nullptr);
        TRipperWindow::TearDown();
    }
    // This hides the base class's Open, which takes a drive; a test that has a drive already calls
    // TRipperWindow::Open by its full name.
    TCDMainForm& Open(const TCueDiscLayout& layout) { return TRipperWindow::Open(Insert(layout)); }
    // The expected samples of a row run from its start to the next track's start, or to the
    // lead-out for the last row, so a gap before the next track belongs to this one.
    QByteArray TrackSlice(int row) const {
        return Disc.Slice(
            Disc.Starts[std::size_t(row)],
            (row + 1 < int(Disc.Starts.size()) ? Disc.Starts[std::size_t(row) + 1] : Disc.LeadOut) -
                Disc.Starts[std::size_t(row)]);
    }
};

QStringList Memo(const TCopyDlg& d) {
    return d.Messages->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Acts on the copy dialog once it shows (inside its modal run).
struct TDuringCopy : TWhenNamedShown {
    // The copy call returns only after the dialog has closed, so this object must be made before
    // the call and live through it. The cast rests on the object name "CopyDlg" alone.
    explicit TDuringCopy(std::function<void(TCopyDlg&)> act)
        : TWhenNamedShown("CopyDlg", [act](QWidget* window) { act(*static_cast<TCopyDlg*>(window)); }) {}
};

// Waits for the end of the run, keeps the memo and closes the dialog with its button.
std::function<void(TCopyDlg&)> UntilClose(QStringList& memo) {
    // The memo is held by reference and must outlive the dialog. It is read before the click that
    // closes the dialog. If the wait runs out, the click still happens, so that a stuck copy fails
    // the test and does not leave the modal run open.
    return [&memo](TCopyDlg& d) {
        EXPECT_TRUE(WaitUntil([&] { return d.btnAbort->text() == "Close"; }, 60000));
        memo = Memo(d);
        Click(&d, "btnAbort");
    };
}

// The WAV's header as the chain's writer lays it out: an 18-byte "fmt " chunk, the data
// at byte 46 and a "fact" chunk after it.
void ExpectChainLayout(const QString& path) {
    // The offsets follow from the chunk sizes: "fmt " starts at 12, its 18 bytes at 20, so "data"
    // is at 38, its size at 42 and the samples at 46. A chunk of odd size is padded by one byte,
    // hence size & 1: 5 bytes of data put "fact" at 52, 6 bytes also at 52. The 54 is this header
    // plus the 8 bytes that open the "fact" chunk.
    const QByteArray b = ReadAll(path);
    ASSERT_GT(b.size(), 54);
    EXPECT_EQ(b.mid(12, 4), "fmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 16), 18u);
    EXPECT_EQ(b.mid(38, 4), "data");
    const quint32 size = qFromLittleEndian<quint32>(b.constData() + 42);
    EXPECT_EQ(b.mid(46 + size + (size & 1), 4), "fact");
}

} // namespace

TEST(CopyFigures, NamesAndProgressRows) {
    // The index counts from 0 and the number in the name from 1, with at least two digits: index 2
    // gives 03 and index 99 gives 100. Only the .wav ending is taken off; the dots in "My.Music",
    // ".local" and "Live.Set" stay.
    const struct {
        const char *Base, *Name;
        int Index;
    } names[] = {
        {"/music/My.Music/x.wav", "/music/My.Music/x03.wav", 2},
        {"/home/u/.local/share/Track", "/home/u/.local/share/Track01.wav", 0},
        {"/tmp/Live.Set.wav", "/tmp/Live.Set10.wav", 9},
        {"Base.wav", "Base100.wav", 99},
    };
    for (const auto& n : names)
        EXPECT_EQ(CopyFileName(n.Base, n.Index), n.Name) << n.Base;
    // The slash, the tab and the two control characters each become one space, which leaves two
    // spaces before the é; letters beyond ASCII are kept.
    EXPECT_EQ(CopyTitleName(QString("AC/DC\tLive\x7f") + QChar(0x85) + "é"), "AC DC Live  é");

    // Done and Total are CD frames, 75 to the second. Speed is audio time over elapsed time: 300
    // frames are 4 s, read in 0.25 s gives 16.0 X. Remaining is Ms * (Total - Done) / Done: 1000 *
    // 225 / 75 = 3000 ms. With nothing done or no time passed the quotients are shown as zero.
    // Hours and days appear only when needed: 99 hours read 4:03:00:00.000.
    const struct {
        std::int64_t Done, Total, Ms;
        const char *Percent, *Speed, *Elapsed, *Remaining;
    } rows[] = {
        {0, 300, 0, "0.0 %", "0.0 X", "0:00.000", "0:00.000"},      // the first tick
        {0, 300, 500, "0.0 %", "0.0 X", "0:00.500", "0:00.000"},    // nothing read yet
        {30, 300, 0, "10.0 %", "0.0 X", "0:00.000", "0:00.000"},    // no time passed
        {75, 300, 1000, "25.0 %", "1.0 X", "0:01.000", "0:03.000"}, // 1 s of audio in 1 s
        {300, 300, 250, "100.0 %", "16.0 X", "0:00.250", "0:00.000"},
        {1, 3, 1000, "33.3 %", "0.0 X", "0:01.000", "0:02.000"},
        {0, 0, 100, "0.0 %", "0.0 X", "0:00.100", "0:00.000"}, // nothing to copy
        {4500, 270000, 59999, "1.7 %", "1.0 X", "0:59.999", "58:59.941"},
        {2250, 270000, 60000, "0.8 %", "0.5 X", "1:00.000", "1:59:00.000"},
        {1, 100, 3600000, "1.0 %", "0.0 X", "1:00:00.000", "4:03:00:00.000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Done << "/" << r.Total << " in " << r.Ms);
        const TCopyFigures f = CopyFigures(r.Done, r.Total, r.Ms);
        EXPECT_EQ(f.Percent, r.Percent);
        EXPECT_EQ(f.Speed, r.Speed);
        EXPECT_EQ(f.Elapsed, r.Elapsed);
        EXPECT_EQ(f.Remaining, r.Remaining);
    }
}

TEST_F(CDCopy, SelectedAudioRowsBecomeWavFilesOfTheDiscsSamples) {
    // The uneven lengths tell the rows apart: a copy of the wrong row would differ in size as well
    // as in samples.
    TCueDiscLayout layout = AudioDisc({Track, Track, Track + 7, Track, Track + 1});
    TCDMainForm& f = Open(layout);
    SelectTree(f, {2, 4}); // every selected row of the tree is copied, not the focused one alone
    ASSERT_TRUE(f.copybtn->isEnabled() && f.Copy->isEnabled());
    const QString base = Path("Base.wav");
    Boxes.AnswerFile(base);
    QStringList memo;
    int total = 0;
    bool pollOff = false;
    // The dialog's modal run is still on the stack while this handler runs, so the meters can be
    // read even after UntilClose has clicked the dialog shut.
    const TDuringCopy during([&](TCopyDlg& d) {
        pollOff = !f.Timer1->isActive() && !f.copybtn->isEnabled();
        EXPECT_EQ(d.windowTitle(), "Copying Data");
        UntilClose(memo)(d);
        total = d.Meter2->maximum();
        EXPECT_EQ(d.Meter2->value(), total);
        EXPECT_EQ(d.TotalPercent->text(), "100.0 %");
        EXPECT_EQ(d.TrackPercent->text(), "100.0 %");
    });
    f.copybtnClick();
    EXPECT_EQ(CopyDlg, nullptr);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Kind, TDialogRequest::SaveFile);
    EXPECT_EQ(Boxes.Shown()[0].FileName, "Track");
    EXPECT_EQ(Boxes.Shown()[0].Filter, "Wave-Files (*.wav)|*.wav|All Files (*.*)|*.*");
    EXPECT_EQ(Boxes.Shown()[0].DefaultSuffix, "wav");
    EXPECT_TRUE(pollOff);
    EXPECT_TRUE(f.Timer1->isActive()); // on again afterwards
    EXPECT_TRUE(f.copybtn->isEnabled());
    EXPECT_EQ(memo,
              (QStringList{"Copying Track 03", "Copying Track 05", "Copy completed without any errors."}));
    // The total meter counts the frames of the chosen rows alone: 307 + 301 = 608.
    EXPECT_EQ(total, 2 * Track + 8);
    EXPECT_EQ(QDir(Dir.path()).entryList({"Base*"}), (QStringList{"Base03.wav", "Base05.wav"}));
    // A sample of 16-bit stereo takes 4 bytes, so a frame of 2352 bytes holds 588 samples and row
    // 2 must show 307 * 588 = 180,516 in sox. This checks the header's length apart from the data
    // comparison above it.
    for (int row : {2, 4}) {
        const QString file = Path(QString::asprintf("Base%02d.wav", row + 1));
        SCOPED_TRACE(file.toStdString());
        const TWavData wav = ReadWav(file);
        EXPECT_TRUE(wav.Data == TrackSlice(row));
        EXPECT_EQ(SoxInfo("-r", file), "44100");
        EXPECT_EQ(SoxInfo("-c", file), "2");
        EXPECT_EQ(SoxInfo("-b", file), "16");
        EXPECT_EQ(SoxInfo("-s", file), QString::number(TrackSlice(row).size() / 4));
        ExpectChainLayout(file);
    }
}

// CUE sheets as other programs write them, in an image drive: every audio track copies to
// a WAV of the samples of the same disc as one BIN, from its start to the next track's.
TEST_F(CDCopy, SheetsAsOtherProgramsWriteThem) {
    if (!HaveSheetTools())
        GTEST_SKIP() << "sox, cd-info or genisoimage missing";
    QTemporaryDir work;
    int n = 0;
    for (const TSheetCase& c : MakeSheetTable(work.path())) {
        SCOPED_TRACE(c.Name.toStdString());
        // The window of the round before must be gone before the next one opens; in a round
        // without one the delete of a null pointer does nothing.
        delete Form.data();
        Boxes.Clear();
        TCDMainForm& f = TRipperWindow::Open(TCdDriveList::Instance().AddImage(c.Cue));
        const std::vector<TCdInfoTrack>& tracks = c.Toc.Tracks;
        ASSERT_EQ(f.TrackList->count(), int(tracks.size()));
        f.TrackList->selectAll();
        // A folder for each sheet keeps the files of one case from passing for those of another.
        const QString folder = Path(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        Boxes.AnswerFile(folder + "/t.wav");
        QStringList memo;
        const TDuringCopy during(UntilClose(memo));
        f.copybtnClick();
        EXPECT_EQ(memo.last(), "Copy completed without any errors.");
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const QString file = folder + QString::asprintf("/t%02d.wav", int(t + 1));
            // A data track gets no file but keeps its number, so the audio track after data track
            // 1 is t02.wav.
            if (!tracks[t].Audio) {
                EXPECT_FALSE(QFile::exists(file));
                continue;
            }
            // The Lsn values are frame numbers on the disc, and the lead-out closes the last
            // track.
            const std::int32_t end = t + 1 < tracks.size() ? tracks[t + 1].Lsn : c.Toc.LeadOut;
            EXPECT_TRUE(ReadWav(file).Data == c.Slice(tracks[t].Lsn, end - tracks[t].Lsn))
                << file.toStdString();
        }
    }
}

TEST_F(CDCopy, DataRowsAreSkippedAndNoAudioRowMeansNoDialog) {
    TCueDiscLayout layout = AudioDisc({Track});
    layout.Tracks.push_back(CueData(400));
    layout.Tracks.push_back(CueAudio(Track + 3));
    TCDMainForm& f = Open(layout);
    // A folder with a dot: the dot of the folder stays in the path.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("My.Music"));
    Select(f, {0, 1, 2});
    Boxes.AnswerFile(Path("My.Music/x.wav"));
    QStringList memo;
    int total = 0;
    const TDuringCopy during([&](TCopyDlg& d) {
        UntilClose(memo)(d);
        total = d.Meter2->maximum();
    });
    f.copybtnClick();
    EXPECT_EQ(memo,
              (QStringList{"Copying Track 01", "Copying Track 03", "Copy completed without any errors."}));
    // The 400 frames of the data track are left out of the total, 300 + 303 = 603, and the third
    // track keeps its disc number in x03.wav.
    EXPECT_EQ(total, 2 * Track + 3);
    EXPECT_EQ(QDir(Path("My.Music")).entryList(QDir::Files), (QStringList{"x01.wav", "x03.wav"}));
    EXPECT_TRUE(ReadWav(Path("My.Music/x03.wav")).Data == TrackSlice(2));

    Boxes.Clear();
    Select(f, {1});
    // Two answers, since the button and the menu command each bring up the message; with no audio
    // row chosen the copy dialog does not open.
    Boxes.Answer(mrOk);
    Boxes.Answer(mrOk);
    f.copybtnClick();
    Trigger(&f, "Copy");
    EXPECT_EQ(Boxes.Texts(), (QStringList{"No Audio Track selected !", "No Audio Track selected !"}));
    EXPECT_EQ(Boxes.Shown()[0].Kind, TDialogRequest::MessageDlg);
    EXPECT_EQ(Boxes.Shown()[0].Type, mtInformation);
}

TEST_F(CDCopy, TheMenuCommandCopiesIntoTheChosenFolderUnderTheTitle) {
    TCDMainForm& f = Open(AudioDisc({Track, Track}));
    // The titles hold what a file name could trip over: a slash and a tab, which become spaces,
    // and a dot that must not be cut off as an ending.
    f.CDDB->TrackTitles = {"Intro/Part\t1", "Mr. Blue"};
    f.DisplayTOC(false);
    // A row made current in the tree must also be selected in TrackList, which the next line
    // asserts before the copy relies on it.
    f.mainlist->setCurrentItem(f.mainlist->topLevelItem(1));
    ASSERT_TRUE(f.TrackList->item(1)->isSelected());
    ASSERT_TRUE(QDir(Dir.path()).mkdir("chosen"));
    // For this command only the folder of the answer counts: "whatever" is dropped and the file is
    // named from the title and the track number.
    Boxes.AnswerFile(Path("chosen/whatever.wav"));
    QStringList memo;
    const TDuringCopy during(UntilClose(memo));
    Trigger(&f, "Copy");
    EXPECT_EQ(Boxes.Shown()[0].FileName, "Mr. Blue");
    EXPECT_EQ(memo.last(), "Copy completed without any errors.");
    EXPECT_EQ(QDir(Path("chosen")).entryList(QDir::Files), (QStringList{"Mr. Blue02.wav"}));

    f.mainlist->setCurrentItem(f.mainlist->topLevelItem(0));
    Boxes.AnswerFile(Path("chosen/Intro"));
    const TDuringCopy again(UntilClose(memo));
    Trigger(&f, "Copy");
    EXPECT_EQ(Boxes.Shown()[1].FileName, "Intro Part 1");
    // The name is the title "Intro Part 1" followed by the number 01, not a track 101.
    EXPECT_TRUE(ReadWav(Path("chosen/Intro Part 101.wav")).Data == TrackSlice(0));
}

TEST_F(CDCopy, CancelOrCloseDuringTheSecondOfThreeTracksKeepsAValidPartialFile) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        TCDMainForm& f = Open(AudioDisc({Track, Track, Track}));
        f.Trigger->Interval = 20; // about 0.4 s a track
        Select(f, {0, 1, 2});
        const QString sub = closeBox ? "close" : "cancel";
        ASSERT_TRUE(QDir(Dir.path()).mkdir(sub));
        Boxes.Clear();
        Boxes.AnswerFile(Path(sub + "/c.wav"));
        // This answers the box that reports the stop; the answer before it was for the save
        // dialog.
        Boxes.Answer(mrOk);
        QStringList memo;
        // It starts as true so that the Cancel round passes the check below, and in the close box
        // round it stays true only if close() returns false, that is, if the dialog refuses to
        // close at once.
        bool closedAtOnce = true;
        // Into the second track: a step of its meter finds it.
        const TDuringCopy during([&](TCopyDlg& d) {
            // The step returns false until the copy is where the test wants it, and true once it
            // has acted. One buffer is 300 * 2352 / 20 = 35,280 bytes, so the stop comes after
            // more than two buffers of the second track: late enough for a part to exist and early
            // enough for the rest to be missing.
            AtEachGaugeMove(d.Meter1, [&] {
                if (d.CurrentIndex != 1 || f.CDReader->Position() <= 2 * 35280)
                    return false;
                if (closeBox) {
                    closedAtOnce = !d.close(); // refused: the stop that follows closes it
                    // The dialog closes on its own once the copy has stopped, so there is no
                    // button to click here.
                    EXPECT_TRUE(WaitUntil([&] { return !d.isVisible(); }));
                } else {
                    Click(&d, "btnAbort");
                }
                memo = Memo(d);
                // A stopped copy also moves the total meter to its end.
                EXPECT_EQ(d.Meter2->value(), d.Meter2->maximum());
                return true;
            });
        });
        f.copybtnClick();
        EXPECT_TRUE(closedAtOnce);
        EXPECT_EQ(memo,
                  (QStringList{"Copying Track 01", "Copying Track 02", "Copyprocess terminated by user!"}));
        EXPECT_EQ(Boxes.Texts().last(), "Copyprocess terminated by user!");
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_TRUE(ReadWav(Path(sub + "/c01.wav")).Data == TrackSlice(0));
        const QString second = Path(sub + "/c02.wav");
        // The part must be a true beginning of the track, neither empty nor whole, and its header
        // must state the length that was really written.
        const TWavData partial = ReadWav(second);
        EXPECT_GT(partial.Data.size(), 0);
        EXPECT_LT(partial.Data.size(), TrackSlice(1).size());
        EXPECT_TRUE(partial.Data == TrackSlice(1).left(partial.Data.size()));
        EXPECT_EQ(SoxInfo("-s", second), QString::number(partial.Data.size() / 4));
        EXPECT_FALSE(QFile::exists(Path(sub + "/c03.wav")));
        delete Form.data();
        TCdDriveList::Instance().Reset();
    }
}

// A disk that takes no more ends the copy without a part of the track, and a file of that
// name stays as it was; a track that cannot be read on keeps what was copied, with a valid
// header and a line that says so.
TEST_F(CDCopy, AFullDiskLeavesNoPartAndAReadErrorAValidOne) {
    for (bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "disk full" : "read error");
        TCDMainForm& f = Open(AudioDisc({Track, Track}));
        Select(f, {0, 1});
        // The source below holds this counter by reference, so it has to be unset before the
        // counter goes out of scope at the end of the round.
        std::atomic<int> writes{0};
        // The source reports 1 << 40 bytes free for its first five calls and none from the sixth
        // on, so the disk fills up in the middle of the track. In the other round the bad frame is
        // number 200 of 300, so a part of the track can be read before it.
        if (diskFull)
            TMMCustomWaveFile::SetFreeSpaceSource(
                [&writes](const QString&) -> std::int64_t { return ++writes > 5 ? 0 : 1LL << 40; });
        else
            TCdDriveList::Instance().Drive(Drive)->SetReadErrors({Disc.Starts[0] + 200});
        const QString sub = diskFull ? "full" : "read";
        ASSERT_TRUE(QDir(Dir.path()).mkdir(sub));
        const QString file = Path(sub + "/e01.wav");
        if (diskFull)
            WriteAll(file, "an earlier copy");
        Boxes.Clear();
        Boxes.AnswerFile(Path(sub + "/e.wav"));
        QStringList memo;
        const TDuringCopy during(UntilClose(memo));
        f.copybtnClick();
        // The lines are compared as one list, so their order counts: the cause, the summary, then
        // what became of the file. The wording is the program's own and must match letter for
        // letter.
        QStringList expected{"Copying Track 01"};
        if (diskFull)
            expected << "Can't write to file, disk full ?";
        expected << "There where Errors, copy not completed.";
        if (diskFull)
            expected << file + " could not be written whole; the file there was left as it was.";
        else
            expected << file + " holds the part of the track copied before the error.";
        EXPECT_EQ(memo, expected);
        if (diskFull) {
            EXPECT_EQ(ReadAll(file), "an earlier copy");
        } else {
            const TWavData wav = ReadWav(file);
            EXPECT_GT(wav.Data.size(), 0);
            EXPECT_LT(wav.Data.size(), TrackSlice(0).size());
            EXPECT_TRUE(wav.Data == TrackSlice(0).left(wav.Data.size()));
            EXPECT_EQ(SoxInfo("-s", file), QString::number(wav.Data.size() / 4));
        }
        // The copy ends at the first track that fails, so there is no e02.wav, and no working file
        // is left beside e01.wav either.
        EXPECT_EQ(QDir(Path(sub)).entryList(QDir::Files), QStringList{"e01.wav"});
        EXPECT_TRUE(f.Timer1->isActive());
        TMMCustomWaveFile::SetFreeSpaceSource(nullptr);
        delete Form.data();
        TCdDriveList::Instance().Reset();
    }
}

// A real disk that is full (a small file system filled up): the first track leaves no
// file that looks like a copy, and a copy made before stays byte for byte.
TEST_F(CDCopy, OnAFullDiskNothingLooksCopiedAndOldCopiesStay) {
    TCDMainForm& f = Open(AudioDisc({Track}));
    const QString folder = Path("small");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("small"));
    // One track is 300 * 2352 = 705,600 bytes, more than the 262,144 of the whole disk, so the
    // copy has to fail however much of the disk is filled.
    TSmallDisk disk(folder, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    // The earlier copy must be written before the disk is filled, or there would be no room for
    // it.
    WriteAll(folder + "/old01.wav", "an earlier copy");
    disk.Fill(16 * 1024);
    // "new" has no file to lose, while "old" leads to old01.wav, the name of the earlier copy.
    for (const char* base : {"new", "old"}) {
        SCOPED_TRACE(base);
        Select(f, {0});
        Boxes.Clear();
        Boxes.AnswerFile(folder + "/" + base + ".wav");
        QStringList memo;
        const TDuringCopy during(UntilClose(memo));
        f.copybtnClick();
        ASSERT_FALSE(memo.isEmpty());
        EXPECT_TRUE(memo.contains("There where Errors, copy not completed.")) << memo.join('|').toStdString();
        EXPECT_TRUE(memo.last().startsWith(folder + "/" + base + "01.wav could not be written whole"));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"old01.wav"});
    EXPECT_EQ(ReadAll(folder + "/old01.wav"), "an earlier copy");
    delete Form.data();
}

// A logout (SIGTERM, through the program's watch) at random moments of a copy of three
// tracks: the copy ends as its Cancel ends it but asks nothing, every track copied before is
// whole, the one cut short leaves no file, and the window closes having written its settings.
TEST_F(CDCopy, TheSessionsEndEndsACopyAndClosesTheWindow) {
    // The seed differs from run to run, so the moments do too; a window that fails to close
    // reports its moment in the message.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        TCDMainForm& f = Open(AudioDisc({Track, Track, Track}));
        f.show();
        f.Trigger->Interval = 5;
        Select(f, {0, 1, 2});
        const QString folder = Path(QString("run%1").arg(run));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The settings file is removed first, so that finding it afterwards proves this round
        // wrote it.
        QFile::remove(App.File("kelbrookzrc.bin"));
        Boxes.Clear();
        Boxes.AnswerFile(folder + "/c.wav");
        // Twenty buffers a track: the end comes in any of them, or before the first.
        const int at = random.bounded(61);
        int buffers = 0;
        f.Trigger->OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr) {
            if (++buffers == at)
                std::raise(SIGTERM);
        };
        std::optional<TDuringCopy> before;
        if (at == 0)
            before.emplace([](TCopyDlg&) { std::raise(SIGTERM); });
        bool quit = false;
        {
            // The watch must exist before the copy starts, as SIGTERM would otherwise end the test
            // program itself. EndSession closes the window, so f must not be used after Form has
            // become null.
            TSessionEndWatch watch([&] { Form->EndSession([&] { quit = true; }); });
            f.copybtnClick();
            ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); })) << at;
        }
        EXPECT_TRUE(quit);
        EXPECT_EQ(Boxes.Shown().size(), 1u) << "only the save dialog";
        EXPECT_TRUE(QFile::exists(App.File("kelbrookzrc.bin")));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // The files must be c01.wav onwards without a gap, and whole: a track cut short would show
        // up here as a slice that does not match.
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i], QString::asprintf("c%02d.wav", i + 1));
            EXPECT_TRUE(ReadWav(folder + "/" + files[i]).Data == TrackSlice(i)) << files[i].toStdString();
        }
        // This is an upper bound: a signal at buffer 25 allows 25 / 20 + 1 = 2 files, and at
        // buffer 60 the 4 is cut to the three tracks there are.
        EXPECT_LE(files.size(), std::min(3, at / 20 + 1));
        TCdDriveList::Instance().Reset();
    }
}

TEST_F(CDCopy, AChainThatCannotStartShowsItsErrorAndThePollComesBack) {
    TCDMainForm& f = Open(AudioDisc({Track, Track}));
    Select(f, {0, 1});
    // The folder does not exist, so the chain cannot create its first file.
    Boxes.AnswerFile(Path("missing/folder/x.wav"));
    Boxes.Answer(mrOk); // the error box
    QStringList memo;
    const TDuringCopy during([&](TCopyDlg& d) {
        // The second box is the error after the save dialog. The button must still read "Cancel",
        // not "Close", so UntilClose would wait in vain here.
        ASSERT_TRUE(WaitUntil([&] { return Boxes.Shown().size() == 2; }));
        memo = Memo(d);
        EXPECT_EQ(d.btnAbort->text(), "Cancel");
        Click(&d, "btnAbort"); // nothing runs: the dialog closes
    });
    f.copybtnClick();
    EXPECT_EQ(Boxes.Shown()[1].Kind, TDialogRequest::Exception);
    // The failure comes before the first "Copying Track" line.
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_FALSE(f.CDReader->Reading());
    // The reader is free again: the next copy works.
    Boxes.AnswerFile(Path("y.wav"));
    const TDuringCopy again(UntilClose(memo));
    f.copybtnClick();
    EXPECT_EQ(memo.last(), "Copy completed without any errors.");
    EXPECT_TRUE(ReadWav(Path("y02.wav")).Data == TrackSlice(1));
}

TEST_F(CDCopy, TheChooserListsWhatTheCodecLayerConvertsCDAudioTo) {
    const TWaveFormatEx cd = Pcm16(2, 44100);
    const auto choices = ACMFormatChoices(&cd, cqLow);
    // Each format the codec layer lists must be offered exactly when CD audio can be converted to
    // it. The two counts then have to agree, which rules out formats in the chooser that are
    // listed twice or that the layer does not know.
    int listed = 0;
    for (std::uint16_t tag : acmFormatTags())
        for (const TWaveFormatBytes& bytes : acmFormatEnum(tag)) {
            const auto* format = reinterpret_cast<const TWaveFormatEx*>(bytes.data());
            bool found = false;
            for (const TACMTagChoice& c : choices)
                for (const TACMFormatChoice& k : c.Formats)
                    found = found || k.Format == bytes;
            EXPECT_EQ(found, CanConvertWaveFormat(&cd, format, cqLow))
                << tag << " " << GetWaveFormatText(format).toStdString();
            listed += found;
        }
    int shown = 0;
    for (const TACMTagChoice& c : choices) {
        EXPECT_FALSE(c.Formats.empty());
        shown += int(c.Formats.size());
    }
    EXPECT_EQ(shown, listed);
    // The separators are fixed so that the text "22.050 kHz" does not hang on the machine's
    // locale. They are set back straight after the dialog is made, so its texts must be ready by
    // then.
    SetWaveSeparatorSource([] { return TWaveSeparators{',', '.'}; });
    TWaveFormatEx mono8 = Pcm16(1, 22050);
    // Pcm16 fills in the fields for 16 bits, so the ones that follow from the sample size are set
    // anew: 1 channel * 1 byte = 1 byte a block, and 22,050 bytes a second, shown as 21 kB (22050
    // / 1024 = 21.5, cut off).
    mono8.wBitsPerSample = 8;
    mono8.nBlockAlign = 1;
    mono8.nAvgBytesPerSec = 22050;
    TMMACMFormatDlg dlg(choices, &mono8);
    SetWaveSeparatorSource(nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Select...");
    EXPECT_EQ(dlg.FormatTagBox->currentText(), "PCM");
    EXPECT_EQ(dlg.FormatBox->currentText(), "22.050 kHz, 8 Bit, Mono  21 kB/s");
    EXPECT_TRUE(dlg.Selected() == FormatBytes(mono8));
}

TEST_F(CDCopy, ConvertedFormatsChosenInSelectAreReadableAndLastTheTrack) {
    TWaveFormatEx mono8 = Pcm16(1, 22050);
    mono8.wBitsPerSample = 8;
    mono8.nBlockAlign = 1;
    mono8.nAvgBytesPerSec = 22050;
    const TWaveFormatBytes formats[] = {FormatBytes(mono8), ImaAdpcmFormat(44100, 2), GsmFormat(44100)};
    // It points into the formats array, which outlives the loop, and is null in the first round,
    // when no earlier choice can have been stored.
    const TWaveFormatBytes* last = nullptr;
    for (const TWaveFormatBytes& wanted : formats) {
        const auto* w = reinterpret_cast<const TWaveFormatEx*>(wanted.data());
        SCOPED_TRACE(w->wFormatTag);
        TCDMainForm& f = Open(AudioDisc({Track + 11}));
        if (last) { // the choice of the window before came back through the registry
            EXPECT_TRUE(FormatBytes(*f.ACMConverter->GetPWaveFormat()) == *last);
        }
        bool offered = false;
        const TWhenNamedShown choose("ACMFormatDlg", [&](QWidget* window) {
            auto* d = static_cast<TMMACMFormatDlg*>(window);
            // findData gives -1 for a tag that is not in the box; the dialog is then cancelled, so
            // its modal run ends and the test fails at the assertion on offered.
            const int tag = d->FormatTagBox->findData(int(w->wFormatTag));
            if (tag >= 0) {
                d->FormatTagBox->setCurrentIndex(tag);
                d->FormatTagBoxChange();
                // The loop stops at the match and leaves it as the current entry, which is what OK
                // then takes.
                for (int k = 0; k < d->FormatBox->count() && !offered; ++k) {
                    d->FormatBox->setCurrentIndex(k);
                    offered = d->Selected() == wanted;
                }
            }
            Click(d, offered ? "OKBtn" : "CancelBtn");
        });
        Trigger(&f, "SelectWaveformat1");
        ASSERT_TRUE(choose.Fired());
        ASSERT_TRUE(offered);
        EXPECT_TRUE(FormatBytes(*f.ACMConverter->GetPWaveFormat()) == wanted);
        const QString base = Path(QString("f%1.wav").arg(w->wFormatTag));
        Boxes.AnswerFile(base);
        QStringList memo;
        const TDuringCopy during(UntilClose(memo));
        f.copybtnClick();
        EXPECT_EQ(memo.last(), "Copy completed without any errors.");
        // The tag is part of the base name, so the track number follows it directly: PCM, tag 1,
        // gives f101.wav.
        const QString file = Path(QString("f%1").arg(w->wFormatTag) + "01.wav");
        EXPECT_EQ(SoxInfo("-r", file), QString::number(w->nSamplesPerSec));
        EXPECT_EQ(SoxInfo("-c", file), QString::number(w->nChannels));
        // 311 frames at 75 a second are about 4.147 s. PCM may miss this by one sample, 1/22050 s,
        // but a compressed format is written in whole blocks and may be off by the playing time of
        // one, nBlockAlign / nAvgBytesPerSec.
        const double seconds = (Track + 11) / 75.0;
        const double block = w->wFormatTag == WAVE_FORMAT_PCM ? 1.0 / w->nSamplesPerSec
                                                              : double(w->nBlockAlign) / w->nAvgBytesPerSec;
        EXPECT_NEAR(SoxInfo("-D", file).toDouble(), seconds, block + 1e-6);
        // A second reader, independent of sox, has to find the same length in the file.
        const TToolResult probe =
            RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
        ASSERT_EQ(probe.ExitCode, 0) << probe.Err.toStdString();
        EXPECT_NEAR(QString::fromUtf8(probe.Out).trimmed().toDouble(), seconds, block + 1e-6);
        f.close(); // the format goes to "WaveFormat"
        // The next round expects the stored format, so the window must be fully closed before
        // another one opens.
        ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); }));
        last = &wanted;
        TCdDriveList::Instance().Reset();
    }
}
