// Track ripping from emulated readers, through the options window over a list the TOC
// grabber filled: every mode by every choice against the BIN and the drive's sub-channel
// and command log; MP3 encoding; recovery of bad sectors, their fill and the end of a
// short track; the reading speed, the option rules, names, cancel and a user's whole run.

#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackRipperThread.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/DriveScan.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"
#include "support/BurnRig.h"
#include "support/CueDisc.h"
#include "support/CueSheets.h"
#include "support/DiscImages.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/RecordedDisc.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// Both values select entries in the drive's command log, and the injected faults are tied to one
// of them, so a fault on reads leaves the speed command alone and the other way round.
constexpr std::uint8_t OpReadCD = 0xBE, OpSetSpeed = 0xBB;

// The progress window, cancelling once the track bar passes a value when asked to.
class TRipperStatus : public TStatusForm {
public:
    // Any negative value switches the cancel off, since StatusChanged tests for zero or more
    // first.
    int CancelPast = -1;
    // Holds the total bar's values in the order they came, with repeats in a row dropped, so a
    // test can check the whole course of the bar and not just its end.
    QList<int> TotalBars;

protected:
    // The base class goes first, then the bar is recorded. The cancel is a strict comparison: with
    // CancelPast at 20 the flag is set at the first update that finds the track bar at 21 or more.
    void StatusChanged() override {
        TStatusForm::StatusChanged();
        if (TotalBars.isEmpty() || TotalBars.last() != TotalBar())
            TotalBars << TotalBar();
        if (CancelPast >= 0 && TrackBar() > CancelPast)
            FCancelled = true;
    }
};

// The defaults match what TheOptionRules finds in a freshly shown window. The Sub fields are combo
// box indexes, not the codes sent to the drive: index 1 asks for the 16 bytes of Q, which is code
// 2 in the command, and index 2 for the 96 bytes of P-W, which is code 1.
struct TChoice {
    QString Mode1 = "Cooked", Mode2 = "Raw", Audio = "Wav";
    int Mode1Sub = 0, Mode2Sub = 0, AudioSub = 0;
    bool Ignore = true;
    // Index into the speed box: 0 is "Max", and 1 is checked against entry 1 of the drive's
    // ReadSpeeds.
    int Speed = 0;
};

class Ripping : public ::testing::Test {
protected:
    Ripping() : Rig(QStringList{"reader"}) {
        // The source discs live in a subfolder, so that they stay apart from the ripped files,
        // which go straight into Dir.
        QDir().mkpath(Dir.filePath("src"));
        // Several tests rip more than one track in a run, so the list has to allow more than one
        // selected row.
        List.setSelectionMode(QAbstractItemView::MultiSelection);
        List.setHeaderLabels(
            {"Session", "Track", "Mode", "Actual MSF", "Start Sector", "Est Size (Sectors)", "Est Time"});
    }

    // The disc goes in; its table of contents is grabbed into the list and the rows sized
    // by the CD explorer's rule.
    void Load(std::unique_ptr<TDisc> disc) {
        // Load does not empty the list itself; a test that loads a second disc calls List.clear()
        // first. The grabber writes through the pointer to List, so the rows outlive it.
        Rig.InsertDisc(std::move(disc));
        TTOCSelectorForm grabber;
        grabber.FTrackItems = &List;
        grabber.show();
        grabber.GrabBtnClick();
        // An ASSERT here leaves only Load, not the test that called it; the failure is recorded
        // but the test's next line still runs.
        ASSERT_GT(List.topLevelItemCount(), 0);
        // The grabber is a local object, so the drive it found is copied to the fixture before it
        // goes out of scope.
        Drive = grabber.FDrive;
        // The tests take SectorCount from the rows from here on, so this has to come after the
        // grab and before any rip.
        ComputeTrackSizes(&List);
        Rig.Drive().Log().Clear();
    }
    void LoadCue(const TCueDisc& disc) {
        QString error;
        auto pressed = TDisc::Pressed(disc.Cue, &error);
        ASSERT_TRUE(pressed) << error.toStdString();
        Load(std::move(pressed));
    }
    // Returns a reference to the row's own data, so a test can change a field, such as Mode, and
    // the next rip works with the changed value.
    TTrackData& Row(int i) { return *TrackDataOf(List.topLevelItem(i)); }

    // Selects the rows, shows the window, makes the choices, answers the save dialog with
    // "b.c.iso" in the folder (and OK to as many boxes after it) and clicks OK; waits for
    // the run's end.
    void Rip(const std::vector<int>& rows, const TChoice& c = {}, int boxes = 0) {
        List.clearSelection();
        for (int row : rows)
            List.topLevelItem(row)->setSelected(true);
        // Cleared before each run, so that Commands() counts the commands of this rip alone.
        Rig.Drive().Log().Clear();
        // When a test rips more than once, the progress window of the last run is still open and
        // waits for its OK.
        if (Status.isVisible())
            Click(&Status, "OKButton");
        // The drive goes in before show(), because the window displays its name as soon as it is
        // up. Every choice below is set, default or not, so that a rip does not depend on what the
        // form kept from the one before.
        Form.FDrive = Drive;
        Form.FOwnerForm = &Owner;
        Form.FTrackItems = &List;
        Form.show();
        Form.SpeedComboBox->setCurrentIndex(c.Speed);
        // Each type is set before its sub-channel, because the type decides what the sub-channel
        // box accepts. With Mode 1 still at "Cooked", a request for index 2 would fall back to 0
        // and the later change to "Raw" would not bring it back.
        Form.Mode1ComboBox->setCurrentText(c.Mode1);
        Form.Mode1SubchanComboBox->setCurrentIndex(c.Mode1Sub);
        Form.Mode2ComboBox->setCurrentText(c.Mode2);
        Form.Mode2SubchanComboBox->setCurrentIndex(c.Mode2Sub);
        Form.AudioComboBox->setCurrentText(c.Audio);
        Form.AudioSubchanComboBox->setCurrentIndex(c.AudioSub);
        Form.IgnoreBadSectors->setChecked(c.Ignore);
        // The answers are queued before the click, since the click is what opens the dialog. The
        // output names keep only the part before the first dot: "b.c.iso" gives "b T01 ...".
        Dialogs.AnswerFile(Dir.filePath("b.c.iso"));
        for (int i = 0; i < boxes; ++i)
            Dialogs.Answer(mrOk);
        Click(&Form, "OKBtn");
        // The run goes on after the click returns, so the end is found by polling the flag that
        // lets the progress window close. The checks below hold only once it is set.
        ASSERT_TRUE(WaitUntil([&] { return Status.FCloseAllowed.load(); }, 120000));
        EXPECT_FALSE(Form.FChain.Running());
        EXPECT_FALSE(Form.isVisible());
    }

    QString Out(const QString& name) const { return Dir.filePath(name); }
    // The pattern takes the names made from "b.c.iso", and QDir::Files leaves out folders, which
    // matters where a test puts a folder in the place of an output file. Sorting by name gives
    // track order.
    QStringList OutFiles() const { return QDir(Dir.path()).entryList({"b *"}, QDir::Files, QDir::Name); }
    QStringList Lines() const { return Status.LogLines(); }
    // Keeps the order in which the drive got the commands, so the first and last entries can be
    // told from the rest.
    std::vector<TLoggedCommand> Commands(std::uint8_t opcode) {
        std::vector<TLoggedCommand> found;
        for (const TLoggedCommand& c : Rig.Drive().Log().Entries())
            if (c.Opcode() == opcode)
                found.push_back(c);
        return found;
    }

    // What the drive holds for the sectors: Length bytes of each from Skip (of the BIN's
    // sector when given, else of the drive's), then its Q (Sub 2) or P-W (Sub 1).
    QByteArray Expected(std::int32_t lba, int count, int skip, int length, int sub,
                        const TCueDisc* bin = nullptr) {
        // The sectors are taken from the disc object and not through a drive command, so this adds
        // nothing to the log that a test counts afterwards. The sub-channel follows its own
        // sector's data, as in the ripped file: 2352 + 16 = 2368 bytes or 2352 + 96 = 2448 a
        // sector.
        QByteArray out;
        for (std::int32_t a = lba; a < lba + count; ++a) {
            std::uint8_t main[SectorSize], q[16], pw[96];
            // This is needed even when a BIN is given, because Q comes from the disc in both
            // cases.
            EXPECT_TRUE(Rig.Drive().Disc()->ReadSector(a, main, q));
            const QByteArray sector =
                bin ? bin->Slice(a, 1) : QByteArray(reinterpret_cast<char*>(main), SectorSize);
            out += sector.mid(skip, length);
            if (sub == 2)
                out += QByteArray(reinterpret_cast<char*>(q), 16);
            if (sub == 1) {
                // P-W is built from the 16 bytes of Q, not read separately.
                PackSubChannel(q, pw);
                out += QByteArray(reinterpret_cast<char*>(pw), 96);
            }
        }
        return out;
    }

    TFakeSleeper Sleeper;
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TRipperStatus Status;
    QWidget Owner;
    TBurnRig Rig;
    TDriveData Drive;
    QTreeWidget List;
    // Declared last and so destroyed first, while the list and the owner window it points to still
    // exist.
    TTrackRipperOptionsForm Form;
};

// Reads a big-endian 24-bit number, such as the sector count at byte 6 of READ CD: 00 00 1B is 27.
// The casts matter where char is signed, since a byte from 0x80 up would otherwise turn negative
// and spoil the result.
int Be24(const QByteArray& cdb, int at) {
    return std::uint8_t(cdb[at]) << 16 | std::uint8_t(cdb[at + 1]) << 8 | std::uint8_t(cdb[at + 2]);
}

// A track of a raw Mode 1 ISO and one of audio; or the ISO as Mode 2 form 1 (XA).
TCueDisc MixedDisc(const QString& dir, const QByteArray& iso, bool xa) {
    TCueDiscLayout layout;
    // The 80 audio sectors need more than one read at 26 or 27 a time, so a full block and a
    // remainder both occur.
    layout.Tracks = {CueIso(iso, xa), CueAudio(80)};
    // The two kinds get different names, so both discs can be made in the same folder.
    return MakeCueDisc(dir, layout, xa ? "xa" : "mode1");
}

// The status that an injected {3, 0x11, 0} fault should lead to: a check condition with sense key
// 3, medium error, and code 11, unrecovered read error. The tests turn it into text to find it in
// the log.
TSCSIStatus MediumError() {
    TSCSIStatus s;
    s.ASPIStatus = 0x04;
    s.TargetStatus = 0x02;
    s.SenseKey = 3;
    s.ASC = 0x11;
    return s;
}

} // namespace

// Each case rips one track and checks three things: the file's name and bytes, the form of each
// READ CD command, and that the counts of those commands add up to the track.
TEST_F(Ripping, EveryRowOfTheModeTable) {
    if (!HaveTool("genisoimage") || !HaveTool("isoinfo") || !HaveTool("soxi"))
        GTEST_SKIP() << "genisoimage, isoinfo or soxi missing";
    QTemporaryDir work;
    const QByteArray iso = MakeIso(work.path());
    const TCueDisc mode1 = MixedDisc(work.path(), iso, false), xa = MixedDisc(work.path(), iso, true);
    struct TCase {
        bool Xa;
        int Row;
        const char* Mode; // a mode word put on the row instead of the grabbed one
        TChoice Choice;
        // Skip 16 steps over the 12 sync and 4 header bytes of a raw sector: 2048 bytes from there
        // are the user data of Mode 1, and 2336 are all that is left of the sector.
        int Skip, Length, Sub; // of each sector in the file
        // Byte 9 of READ CD says which parts of a sector are sent: 0x10 is user data only, 0x58 is
        // subheader, user data and error correction (8 + 2048 + 280 = 2336), and 0xF8 is the whole
        // sector. PerRead is the number of sectors in a full block.
        int Byte9, PerRead;
        const char* Name;
    } cases[] = {
        {false, 1, nullptr, {}, 0, 2352, 0, 0x10, 27, "b T02 Audio 2352.wav"},
        {false, 1, nullptr, {.Audio = "Pcm"}, 0, 2352, 0, 0x10, 27, "b T02 Audio 2352.pcm"},
        {false, 1, nullptr, {.Audio = "Pcm", .AudioSub = 1}, 0, 2352, 2, 0x10, 27, "b T02 Audio 2368.pcm"},
        {false, 1, nullptr, {.Audio = "Pcm", .AudioSub = 2}, 0, 2352, 1, 0x10, 26, "b T02 Audio 2448.pcm"},
        {false, 0, nullptr, {}, 16, 2048, 0, 0x10, 31, "b T01 Mode1 2048.iso"},
        {false, 0, nullptr, {.Mode1 = "Raw"}, 0, 2352, 0, 0xF8, 27, "b T01 Mode1 2352.iso"},
        {false, 0, nullptr, {.Mode1 = "Raw", .Mode1Sub = 1}, 0, 2352, 2, 0xF8, 27, "b T01 Mode1 2368.iso"},
        {false, 0, nullptr, {.Mode1 = "Raw", .Mode1Sub = 2}, 0, 2352, 1, 0xF8, 26, "b T01 Mode1 2448.iso"},
        {true, 0, nullptr, {.Mode2 = "Cooked"}, 16, 2336, 0, 0x58, 28, "b T01 Mode2 2336.iso"},
        {true, 0, nullptr, {}, 0, 2352, 0, 0xF8, 27, "b T01 Mode2 2352.iso"},
        {true, 0, nullptr, {.Mode2 = "Raw", .Mode2Sub = 1}, 0, 2352, 2, 0xF8, 27, "b T01 Mode2 2368.iso"},
        {false, 0, "Unknown", {}, 0, 2352, 0, 0xF8, 27, "b T01 Unknown 2352.iso"},
        {true, 0, "Data (ID Error)", {}, 0, 2352, 0, 0xF8, 27, "b T01 Data (ID Error) 2352.iso"},
    };
    bool loadedXa = false, loaded = false;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The disc is changed only when the next case needs the other one, so cases in a row share
        // one grabbed list.
        if (!loaded || loadedXa != c.Xa) {
            List.clear();
            LoadCue(c.Xa ? xa : mode1);
            loaded = true;
            loadedXa = c.Xa;
            ASSERT_EQ(Row(0).Mode, c.Xa ? "Mode2" : "Mode1");
        }
        // The grabbed mode is kept and put back after the rip, as the next case may use the same
        // row.
        const QString grabbed = Row(c.Row).Mode;
        if (c.Mode)
            Row(c.Row).Mode = c.Mode;
        Rip({c.Row}, c.Choice);
        Row(c.Row).Mode = grabbed;
        EXPECT_EQ(Lines().mid(Lines().size() - 1), QStringList{"Copy successful"});
        const TTrackData& t = Row(c.Row);
        const TCueDisc& disc = c.Xa ? xa : mode1;
        QByteArray file = ReadAll(Out(c.Name));
        if (QString(c.Name).endsWith(".wav")) {
            EXPECT_EQ(SoxInfo("-r", Out(c.Name)), "44100");
            EXPECT_EQ(SoxInfo("-c", Out(c.Name)), "2");
            EXPECT_EQ(SoxInfo("-b", Out(c.Name)), "16");
            // One sector is 2352 bytes, and a stereo sample of 16 bits takes 4, which makes 588
            // samples a sector.
            EXPECT_EQ(SoxInfo("-s", Out(c.Name)), QString::number(t.SectorCount * 588));
            // Drops the 44-byte WAV header, leaving the sectors alone to compare.
            file = file.mid(44);
        }
        // The comparison stands inside EXPECT_TRUE, so that a mismatch does not print two whole
        // images.
        EXPECT_TRUE(file == Expected(t.StartLBA, t.SectorCount, c.Skip, c.Length, c.Sub, &disc));
        // For whole sectors without sub-channel the file has to be one unbroken piece of the BIN,
        // a check that does not go through the sector loop of Expected.
        if (c.Skip == 0 && c.Sub == 0) {
            EXPECT_TRUE(file == disc.Slice(t.StartLBA, t.SectorCount)) << "not the BIN's slice";
        }
        // Cooked Mode 1 gives back the ISO the disc was made from, byte for byte, so the file also
        // has to open as a file system image.
        if (c.Length == 2048) {
            EXPECT_TRUE(file == iso) << "not the source ISO";
            const TToolResult info = RunTool("isoinfo", {"-d", "-l", "-i", Out(c.Name)});
            EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
            EXPECT_TRUE(info.Out.contains("Volume id:")) << info.Out.toStdString();
        }
        const std::vector<TLoggedCommand> reads = Commands(OpReadCD);
        ASSERT_FALSE(reads.empty());
        int sectors = 0;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(std::uint8_t(reads[i].Cdb[9]), c.Byte9);
            EXPECT_EQ(std::uint8_t(reads[i].Cdb[10]), c.Sub);
            const int count = Be24(reads[i].Cdb, 6);
            // The last read takes what is left and may be shorter: 80 sectors at 27 a read go as
            // 27, 27 and 26.
            if (i + 1 < reads.size()) {
                EXPECT_EQ(count, c.PerRead);
            }
            sectors += count;
        }
        // The sum equals the track's length, so on a good disc no block is read twice and nothing
        // past the end is asked for.
        EXPECT_EQ(sectors, t.SectorCount);
    }
}

// CUE sheets as other programs write them, in the reader: the grabbed table of contents is
// the one cd-info reads from the same disc as one BIN, and every track rips as that BIN's
// sectors (audio as PCM, the data track as its user data).
TEST_F(Ripping, SheetsAsOtherProgramsWriteThem) {
    if (!HaveSheetTools())
        GTEST_SKIP() << "sox, cd-info or genisoimage missing";
    QTemporaryDir work;
    for (const TSheetCase& c : MakeSheetTable(work.path())) {
        SCOPED_TRACE(c.Name.toStdString());
        List.clear();
        // The cases share output names, and a file left from the last sheet could pass for this
        // one's.
        for (const QString& file : OutFiles())
            QFile::remove(Out(file));
        QString error;
        auto pressed = TDisc::Pressed(c.Cue, &error);
        ASSERT_TRUE(pressed) << error.toStdString();
        Load(std::move(pressed));
        // The rows are used below as indexes into the expected table, so the counts have to match
        // before the loop starts.
        ASSERT_EQ(List.topLevelItemCount(), int(c.Toc.Tracks.size()));
        std::vector<int> rows;
        for (int i = 0; i < List.topLevelItemCount(); ++i) {
            EXPECT_EQ(Row(i).Point, c.Toc.Tracks[std::size_t(i)].Number);
            EXPECT_EQ(Row(i).StartLBA, c.Toc.Tracks[std::size_t(i)].Lsn);
            EXPECT_EQ(Row(i).Mode, c.Toc.Tracks[std::size_t(i)].Audio ? "Audio" : "Mode1");
            rows.push_back(i);
        }
        EXPECT_EQ(Row(int(rows.size()) - 1).SessionLeadOut, c.Toc.LeadOut);
        // All tracks go in one run. PCM has no header, so each audio file compares directly with
        // its slice.
        Rip(rows, {.Audio = "Pcm"});
        EXPECT_EQ(Lines().last(), "Copy successful");
        for (int i : rows) {
            const TTrackData& t = Row(i);
            const bool audio = t.Mode == "Audio";
            const QString name = QString::asprintf(
                "b T%02d %s.%s", t.Point, audio ? "Audio 2352" : "Mode1 2048", audio ? "pcm" : "iso");
            const QByteArray slice = c.Slice(t.StartLBA, t.SectorCount);
            // The slice holds raw 2352-byte sectors; the data track was ripped cooked, so only its
            // user data is compared.
            const QByteArray expected = audio ? slice : UserData(slice);
            EXPECT_TRUE(ReadAll(Out(name)) == expected) << name.toStdString();
        }
    }
}

// MP3 loses detail, so the sound cannot be compared byte for byte. The test checks the frames, the
// length and then how closely the decoded wave follows the ripped one.
TEST_F(Ripping, MP3IsEncodedFromTheRippedAudio) {
    if (!HaveTool("mp3val") || !HaveTool("ffprobe") || !HaveTool("mpg123"))
        GTEST_SKIP() << "mp3val, ffprobe or mpg123 missing";
    TCueDiscLayout layout = AudioDisc({375, 300});
    layout.SineHz = 1000;
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), layout);
    LoadCue(disc);
    Rip({0, 1}, {.Audio = "MP3"});
    EXPECT_EQ(Lines().last(), "Copy successful");
    // The work files are gone: only the two MP3 files are left.
    EXPECT_EQ(OutFiles(), (QStringList{"b T01 Audio 2352.mp3", "b T02 Audio 2352.mp3"}));
    const QString mp3 = Out("b T01 Audio 2352.mp3");
    // Plain frames without tags, and nothing wrong with them.
    const QString check = QString::fromUtf8(RunTool("mp3val", {mp3}).Out);
    EXPECT_TRUE(check.contains("MPEG frames")) << check.toStdString();
    // The missing tags are expected and give a warning, so the warnings must be as many as those
    // and no more.
    EXPECT_EQ(check.count("WARNING"), check.count("No supported tags")) << check.toStdString();
    EXPECT_FALSE(check.contains("ERROR")) << check.toStdString();
    const TToolResult probe =
        RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", mp3});
    // 375 sectors at 75 a second last 5 seconds; the tolerance leaves room for the encoder's
    // padding.
    EXPECT_NEAR(probe.Out.trimmed().toDouble(), 5.0, 0.1);

    // The decoded audio follows the ripped audio, wherever the encoder's delay puts it.
    const QByteArray decoded = RunTool("mpg123", {"-q", "-s", mp3}).Out;
    const QByteArray ripped = disc.Slice(Row(0).StartLBA, Row(0).SectorCount);
    // The index counts 16-bit values, with left and right taking turns, so value i starts at byte
    // 2 * i.
    auto sample = [](const QByteArray& b, qsizetype i) {
        return double(qFromLittleEndian<qint16>(b.constData() + 2 * i));
    };
    // Leaves 4000 values spare at the end, so that i + lag stays inside both buffers at the
    // largest lag. The ripped track alone gives 375 * 2352 / 2 = 441000 values, so n is at most
    // 437000.
    const qsizetype n = std::min(decoded.size(), ripped.size()) / 2 - 4000;
    ASSERT_GT(n, 100000);
    double best = 0;
    // A step of two values moves by one stereo sample, so left is always compared with left.
    for (int lag = 0; lag < 4000; lag += 2) {
        double xy = 0, xx = 0, yy = 0;
        // The first 2000 values are passed over, and the odd step of 7 takes samples from both
        // channels while sparing most of the work.
        for (qsizetype i = 2000; i < n; i += 7) {
            const double x = sample(ripped, i), y = sample(decoded, i + lag);
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // The quotient is 1 for waves of the same shape, whatever their loudness. Silence gives 0
        // / 0, which is not a number; std::max then keeps the old best, so a silent file ends at 0
        // and fails the test.
        best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.95);
}

// Both tracks are chosen, so a run that went on after the failure would leave a file for track 2.
// The folder in the way is not counted, as OutFiles lists files only.
TEST_F(Ripping, AFailingEncoderFailsTheTrack) {
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), AudioDisc({75, 75}));
    LoadCue(disc);
    // The MP3 cannot be made: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(Out("b T01 Audio 2352.mp3")));
    Rip({0, 1}, {.Audio = "MP3"});
    EXPECT_TRUE(Lines().contains("A critical error has occurred while trying to write to " +
                                 Out("b T01 Audio 2352.mp3")));
    EXPECT_EQ(Lines().last(), "Copy failed");
    // The run ended there, and the work file went.
    EXPECT_EQ(OutFiles(), QStringList{});
}

TEST_F(Ripping, ASectorThatFailsFewerThanTenTimesIsReadAgain) {
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), AudioDisc({100}));
    LoadCue(disc);
    // One failure is the smallest case and nine the largest that still succeeds: the tenth try
    // then reads the sector.
    for (int k : {1, 9}) {
        SCOPED_TRACE(k);
        const std::int32_t bad = Row(0).StartLBA + 40; // in the second block of 27
        // The block read, then k tries of the sector alone.
        Rig.Drive().Faults().Add(TFault::Error(OpReadCD, {3, 0x11, 0}, k + 1).At(bad, bad));
        Rip({0}, {.Ignore = false});
        // Two log lines are expected for each failed try, the numbered error and the drive's
        // status. The failed block read before them does not count as a try, so the numbers start
        // at 1 with the first read of the sector alone.
        QStringList expected;
        for (int i = 1; i <= k; ++i)
            expected << "Read Error @ LBA " + QString::number(bad) + "  (Try #" + QString::number(i) + ")"
                     << StatusText(MediumError());
        const QStringList lines = Lines();
        const qsizetype first = lines.indexOf(expected.first());
        ASSERT_GE(first, 0) << lines.join('\n').toStdString();
        // The whole stretch is compared at once, so a missing, doubled or foreign line between the
        // tries would show.
        EXPECT_EQ(lines.mid(first, expected.size()), expected);
        EXPECT_EQ(lines.last(), "Copy successful");
        // The sector that was read again must stand in its place, with its real data and not a
        // fill.
        EXPECT_TRUE(ReadAll(Out("b T01 Audio 2352.wav")).mid(44) == disc.Slice(Row(0).StartLBA, 100));
    }
}

// With bad sectors ignored, a single failed try is enough: the sector is filled at once and the
// track goes on. Each case checks the log, the fill and the sectors on both sides of it.
TEST_F(Ripping, ADeadSectorIsFilledByItsModeWhenIgnored) {
    if (!HaveTool("genisoimage"))
        GTEST_SKIP() << "genisoimage missing";
    QTemporaryDir work;
    const QByteArray iso = MakeIso(work.path());
    const TCueDisc mode1 = MixedDisc(work.path(), iso, false), xa = MixedDisc(work.path(), iso, true);
    // The length is passed in because the bytes contain zeros; without it the text would end at
    // the first one.
    const QByteArray sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
    const QByteArray subHeader("\x00\x00\x20\x00\x00\x00\x20\x00", 8);
    struct TCase {
        bool Xa;
        int Row;
        TChoice Choice;
        const char* Name;
        int Size;
        int Mode; // raw sectors: the mode byte of the fill; 0 for no header
    } cases[] = {
        {false, 1, {.Audio = "Pcm", .AudioSub = 2}, "b T02 Audio 2448.pcm", 2448, 0},
        {false, 0, {}, "b T01 Mode1 2048.iso", 2048, 0},
        {false, 0, {.Mode1 = "Raw", .Mode1Sub = 1}, "b T01 Mode1 2368.iso", 2368, 1},
        {true, 0, {.Mode2 = "Cooked"}, "b T01 Mode2 2336.iso", 2336, 0},
        {true, 0, {}, "b T01 Mode2 2352.iso", 2352, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        List.clear();
        LoadCue(c.Xa ? xa : mode1);
        const TTrackData t = Row(c.Row);
        const std::int32_t bad = t.StartLBA + 30;
        // The count of -1 makes a fault that does not wear off, so it has to be cleared after the
        // rip or it would hit the next case too.
        Rig.Drive().Faults().Add(TFault::Error(OpReadCD, {3, 0x11, 0}, -1).At(bad, bad));
        Rip({c.Row}, c.Choice);
        Rig.Drive().Faults().Clear();
        const QString a = QString::number(bad);
        const QStringList lines = Lines();
        const qsizetype first = lines.indexOf("Read Error @ LBA " + a + "  (Try #1)");
        ASSERT_GE(first, 0) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(first + 1, 2),
                  (QStringList{StatusText(MediumError()), "Ignoring bad sector @ LBA " + a}));
        EXPECT_FALSE(lines.contains("Read Error @ LBA " + a + "  (Try #2)"));
        EXPECT_EQ(lines.last(), "Copy successful");

        const QByteArray file = ReadAll(Out(c.Name));
        ASSERT_EQ(file.size(), qsizetype(t.SectorCount) * c.Size);
        QByteArray fill;
        if (t.Mode == "Audio") {
            // Audio is filled with silence, and the zeros run on through the sub-channel bytes.
            fill = QByteArray(c.Size, '\0');
        } else {
            // Data sectors are filled with 0x55, sub-channel included. Raw ones then get a proper
            // start laid over it: 12 sync bytes, 3 of address and the mode byte, 16 in all, or 24
            // with the subheader of Mode 2. Cooked sectors have no header, so theirs is 0x55
            // throughout.
            fill = QByteArray(c.Size, '\x55');
            if (c.Mode) {
                std::uint8_t msf[3];
                LBAToMSFBCD(bad, msf);
                QByteArray header = sync + QByteArray(reinterpret_cast<char*>(msf), 3) + char(c.Mode);
                if (c.Mode == 2)
                    header += subHeader;
                fill.replace(0, header.size(), header);
            }
        }
        // The bad sector is number 30 of the track, so its fill starts at 30 times the sector
        // size.
        EXPECT_TRUE(file.mid(30LL * c.Size, c.Size) == fill);
        // The sectors around it are the drive's.
        const int skip = t.Mode == "Audio" || c.Mode ? 0 : 16;
        const int length = c.Size == 2048 ? 2048 : c.Size == 2336 ? 2336 : 2352;
        // The sub-channel follows from what is left of the size: 2368 - 2352 = 16 bytes is Q, code
        // 2, and 2448 - 2352 = 96 is P-W, code 1.
        const int sub = c.Size - length == 16 ? 2 : c.Size - length == 96 ? 1 : 0;
        EXPECT_TRUE(file.left(30LL * c.Size) == Expected(t.StartLBA, 30, skip, length, sub));
        EXPECT_TRUE(file.mid(31LL * c.Size) == Expected(bad + 1, t.SectorCount - 31, skip, length, sub));
    }
}

TEST_F(Ripping, ADeadSectorEndsTheRunWhenNotIgnored) {
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), AudioDisc({100, 100}));
    LoadCue(disc);
    // Sector 60 lies inside the third block of 27, which covers 54 to 80. The file must still end
    // with sector 59, so the good sectors of a failed block are saved too.
    const std::int32_t bad = Row(0).StartLBA + 60;
    Rig.Drive().Faults().Add(TFault::Error(OpReadCD, {3, 0x11, 0}, -1).At(bad, bad));
    Rip({0, 1}, {.Ignore = false});
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains("Read Error @ LBA " + QString::number(bad) + "  (Try #10)"));
    EXPECT_FALSE(lines.contains("Read Error @ LBA " + QString::number(bad) + "  (Try #11)"));
    // The chain ended with the first track, whose file holds what came before the sector,
    // and the log says so.
    EXPECT_EQ(
        lines.mid(lines.size() - 3),
        (QStringList{"Track read operation failed",
                     Out("b T01 Audio 2352.wav") + " holds 60 of the track's 100 sectors.", "Copy failed"}));
    // Track 2 was chosen as well, and no file for it means that it was not begun.
    EXPECT_EQ(OutFiles(), QStringList{"b T01 Audio 2352.wav"});
    // The sample count comes from the WAV header, so the header has to tell the 60 sectors written
    // and not the 100 planned.
    EXPECT_EQ(SoxInfo("-s", Out("b T01 Audio 2352.wav")), QString::number(60 * 588));
}

// No disc, or a drive not ready for it, makes no sector bad: the run fails at the first
// read whatever "Ignore Bad Sectors" says, without a file of filled sectors called a copy.
TEST_F(Ripping, ADriveWithoutAReadableDiscFailsTheRip) {
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), AudioDisc({500, 100}));
    TSCSIStatus noDisc, trayOpen, busy;
    for (auto [status, asc, ascq] :
         {std::tuple{&noDisc, 0x3A, 0x01}, {&trayOpen, 0x3A, 0x02}, {&busy, 0x04, 0x07}}) {
        status->ASPIStatus = 0x04;
        status->TargetStatus = 0x02;
        // Sense key 2 is "not ready". Code 3A means that no medium is present and 04 that the
        // drive is not ready, which sets these answers apart from the medium errors of a bad
        // sector.
        status->SenseKey = 2;
        status->ASC = std::uint8_t(asc);
        status->ASCQ = std::uint8_t(ascq);
    }
    const struct {
        const char* Name;
        std::function<void(TEmulatedDrive&)> Make;
        TSCSIStatus Answer;
    } cases[] = {
        {"empty tray", [](TEmulatedDrive& d) { d.RemoveDisc(); }, noDisc},
        {"open tray", [](TEmulatedDrive& d) { d.SetTrayOpen(true); }, trayOpen},
        {"not ready", [](TEmulatedDrive& d) { d.SetBusy("another program"); }, busy},
    };
    for (const auto& c : cases) {
        for (bool ignore : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (ignore ? ", ignoring bad sectors" : ""));
            List.clear();
            // The disc has to be readable while its table of contents is grabbed; the drive is put
            // in its bad state only afterwards.
            LoadCue(disc);
            const QString start = QString::number(Row(0).StartLBA);
            c.Make(Rig.Drive());
            // Forgets the dialogs of the last round, so that the first text below is this run's
            // save dialog.
            Dialogs.Clear();
            // A drive that stays not ready is given its time, then the read ends in a box.
            const QStringList boxes =
                c.Answer.ASC == 0x04 ? QStringList{"Operation has timed out"} : QStringList();
            Rip({0, 1}, {.Ignore = ignore}, int(boxes.size()));
            EXPECT_EQ(Dialogs.Texts().mid(1), boxes); // after the save dialog
            // The line left out is the one about the reading speed. The rest is the same with and
            // without ignoring: one try, no fill and no second track.
            EXPECT_EQ(Lines().mid(1),
                      (QStringList{"Saving Track 1 to Audio/2352 image file",
                                   "Read Error @ LBA " + start + "  (Try #1)", StatusText(c.Answer),
                                   "Track read operation failed", "Copy failed"}));
            // The file was already created when the first read failed, and it stays as a WAV of no
            // samples.
            EXPECT_EQ(SoxInfo("-s", Out("b T01 Audio 2352.wav")), "0");
            EXPECT_FALSE(QFile::exists(Out("b T02 Audio 2352.wav")));
            // The busy state would outlast this round and keep the next disc from being grabbed.
            Rig.Drive().SetBusy({});
        }
    }
}

// A disc with a few bad sectors: filled when ignored, and the run's end says how many.
TEST_F(Ripping, TheEndOfTheLogCountsTheFilledSectors) {
    const TCueDisc disc = MakeCueDisc(Dir.filePath("src"), AudioDisc({100, 100, 100}));
    LoadCue(disc);
    // End holds the last lines of the log, as many as the case needs. With nothing filled there is
    // no count at all, one sector takes the singular, and the third case adds two neighbours in
    // track 1 to the last sector of track 3.
    const struct {
        std::vector<std::int32_t> Bad; // sectors of the disc no read gets
        QStringList End;
    } cases[] = {
        {{}, {"Saving Track 3 to Audio/2352 image file", "Copy successful"}},
        {{Row(0).StartLBA + 5},
         {"Saving Track 3 to Audio/2352 image file", "1 unreadable sector was filled; the copy is not exact",
          "Copy successful"}},
        {{Row(0).StartLBA + 5, Row(0).StartLBA + 6, Row(2).StartLBA + 99},
         {"Ignoring bad sector @ LBA " + QString::number(Row(2).StartLBA + 99),
          "3 unreadable sectors were filled; the copy is not exact", "Copy successful"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bad.size());
        for (std::int32_t bad : c.Bad)
            Rig.Drive().Faults().Add(TFault::Error(OpReadCD, {3, 0x11, 0}, -1).At(bad, bad));
        Rip({0, 2});
        Rig.Drive().Faults().Clear();
        EXPECT_EQ(Lines().mid(Lines().size() - c.End.size()), c.End);
        EXPECT_EQ(Lines().filter("Ignoring bad sector").size(), qsizetype(c.Bad.size()));
    }
}

// Some errors near the end of a track mean that it is shorter than the table of contents says. The
// run then stops there and still counts as a success; the drive's plain "address out of range"
// does not, and is filled or fails like a bad sector.
TEST_F(Ripping, TheEndOfAShortTrack) {
    if (!HaveTool("soxi"))
        GTEST_SKIP() << "soxi missing";
    struct TCase {
        TSense Sense; // injected over the unreadable tail; {} leaves the drive's own 5/21/00
        int Tail;     // unreadable sectors at the end of a 700-sector track
        bool Ignore;
        int Saved;  // sectors in the file
        int Filled; // sectors filled before the end
        bool Eot, Failed;
    } cases[] = {
        {{6, 0x3B, 0x0F}, 10, false, 690, 0, true, false},
        {{5, 0x63, 0x00}, 10, false, 690, 0, true, false},
        {{3, 0x06, 0x00}, 10, false, 690, 0, true, false},
        {{3, 0x02, 0x00}, 10, false, 690, 0, true, false},
        {{}, 10, true, 700, 10, false, false},
        {{}, 10, false, 690, 0, false, true},
        // 350 left at the first unreadable sector: filled until fewer than 300 remain.
        {{6, 0x3B, 0x0F}, 350, true, 401, 51, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::asprintf("%X/%02X/%02X tail %d", c.Sense.Key, c.Sense.Asc, c.Sense.Ascq, c.Tail)
                         .toStdString());
        TRecordedTrack track = RecordedAudio(700);
        // An empty entry makes the sector unreadable on the disc itself, so the tail fails even in
        // the cases that inject no fault.
        for (int i = 700 - c.Tail; i < 700; ++i)
            track.Crafted[i] = QByteArray();
        List.clear();
        Load(MakeRecordedDisc({{{track}}}, false));
        const TTrackData t = Row(0);
        ASSERT_EQ(t.SectorCount, 700);
        const std::int32_t tail = t.StartLBA + 700 - c.Tail;
        // A key of 0 stands for no injected error. Otherwise the fault covers exactly the
        // unreadable tail and does not wear off.
        if (c.Sense.Key)
            Rig.Drive().Faults().Add(TFault::Error(OpReadCD, c.Sense, -1).At(tail, t.StartLBA + 699));
        Rip({0}, {.Ignore = c.Ignore});
        Rig.Drive().Faults().Clear();
        const QStringList lines = Lines();
        EXPECT_EQ(lines.contains("EOT detected"), c.Eot);
        // In the last case the first 350 sectors are good and 51 are filled, which leaves 700 -
        // 401 = 299, the first count under 300. There the end is recognised, with 401 sectors in
        // the file.
        EXPECT_EQ(lines.filter("Ignoring bad sector").size(), c.Filled);
        EXPECT_EQ(lines.last(), c.Failed ? "Copy failed" : "Copy successful");
        const QString wav = Out("b T01 Audio 2352.wav");
        EXPECT_EQ(SoxInfo("-s", wav), QString::number(c.Saved * 588));
        EXPECT_EQ(ReadAll(wav).size(), 44 + qsizetype(c.Saved) * 2352);
        // Only the sectors before the tail are compared with the disc; the fills after them are
        // covered by the file's size.
        EXPECT_TRUE(ReadAll(wav).mid(44, (700 - c.Tail) * 2352) ==
                    Expected(t.StartLBA, 700 - c.Tail, 0, 2352, 0));
        // A track cut short at its end still has to bring the total bar to 100.
        if (!c.Failed) {
            EXPECT_EQ(Status.TotalBar(), 100);
        }
    }
}

TEST_F(Ripping, TheReadingSpeed) {
    LoadCue(MakeCueDisc(Dir.filePath("src"), AudioDisc({30})));
    // Index 1 is used below, so the drive has to offer at least two speeds.
    ASSERT_TRUE(Drive.ReadSpeeds && Drive.ReadSpeeds->size() >= 2);
    const TSpeedEntry chosen = (*Drive.ReadSpeeds)[1];
    // The third run asks for the same speed as the second but has the drive refuse it. That
    // changes the first log line only, and the track is copied all the same.
    for (auto [index, refused] : {std::pair{0, false}, {1, false}, {1, true}}) {
        SCOPED_TRACE(index);
        if (refused)
            Rig.Drive().Faults().Add(TFault::Error(OpSetSpeed, {5, 0x24, 0}, -1));
        Rip({0}, {.Speed = index});
        Rig.Drive().Faults().Clear();
        const std::vector<TLoggedCommand> speeds = Commands(OpSetSpeed);
        ASSERT_FALSE(speeds.empty());
        const QByteArray cdb = speeds.front().Cdb;
        // SET CD SPEED holds the read speed in bytes 2 and 3 and the write speed in 4 and 5, high
        // byte first. 0xFFFF asks for the drive's maximum.
        EXPECT_EQ(qFromBigEndian<quint16>(cdb.constData() + 2), index == 0 ? 0xFFFF : chosen.Speed);
        EXPECT_EQ(qFromBigEndian<quint16>(cdb.constData() + 4), 0xFFFF);
        EXPECT_EQ(Lines().first(), refused      ? QString("Unable to change reading speed")
                                   : index == 0 ? QString("Reading speed set to Max")
                                                : "Reading speed set to " + chosen.Text);
        EXPECT_EQ(Lines().last(), "Copy successful");
        EXPECT_EQ(ReadAll(Out("b T01 Audio 2352.wav")).size(), 44 + 30 * 2352);
    }
}

TEST_F(Ripping, TheOptionRules) {
    LoadCue(MakeCueDisc(Dir.filePath("src"), AudioDisc({30})));
    // Only the drive is needed here, because OK is not clicked and no track is read.
    Form.FDrive = Drive;
    Form.show();
    EXPECT_EQ(Form.DriveEdit->text(), Drive.VendorID + " " + Drive.ProductID);
    EXPECT_EQ(Form.SpeedComboBox->currentText(), "Max");
    EXPECT_EQ(Form.Mode1ComboBox->currentText(), "Cooked");
    EXPECT_EQ(Form.Mode2ComboBox->currentText(), "Raw");
    EXPECT_EQ(Form.AudioComboBox->currentText(), "Wav");
    EXPECT_TRUE(Form.IgnoreBadSectors->isChecked());
    struct TCase {
        QComboBox* Type;
        QString Choice;
        QComboBox* Sub;
        // Asked is the index the test sets and Kept the one the box ends on. "Cooked", "Wav" and
        // "MP3" cannot carry sub-channel data and fall back to 0, while "Raw" and "Pcm" keep the
        // request.
        int Asked, Kept;
        QLabel *Image, *SubImage;
        const char* Picture;
    } cases[] = {
        {Form.Mode1ComboBox, "Cooked", Form.Mode1SubchanComboBox, 2, 0, Form.Mode1Image,
         Form.Mode1SubchanImage, ":/MODE1COOKED"},
        {Form.Mode1ComboBox, "Raw", Form.Mode1SubchanComboBox, 2, 2, Form.Mode1Image, Form.Mode1SubchanImage,
         ":/MODE1RAW"},
        {Form.Mode2ComboBox, "Cooked", Form.Mode2SubchanComboBox, 1, 0, Form.Mode2Image,
         Form.Mode2SubchanImage, ":/MODE2COOKED"},
        {Form.Mode2ComboBox, "Raw", Form.Mode2SubchanComboBox, 1, 1, Form.Mode2Image, Form.Mode2SubchanImage,
         ":/MODE2RAW"},
        {Form.AudioComboBox, "Wav", Form.AudioSubchanComboBox, 2, 0, nullptr, Form.AudioSubchanImage,
         nullptr},
        {Form.AudioComboBox, "Pcm", Form.AudioSubchanComboBox, 1, 1, nullptr, Form.AudioSubchanImage,
         nullptr},
        {Form.AudioComboBox, "MP3", Form.AudioSubchanComboBox, 2, 0, nullptr, Form.AudioSubchanImage,
         nullptr},
    };
    // The null check comes first because a picture missing from the resources would otherwise
    // equal an empty label and pass.
    auto same = [](QLabel* label, const QPixmap& picture) {
        return !picture.isNull() && label->pixmap().toImage() == picture.toImage();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Choice.toStdString() + " " + c.Type->objectName().toStdString());
        c.Type->setCurrentText(c.Choice);
        // The type is already set here, so this request is judged by the rule of the new type.
        c.Sub->setCurrentIndex(c.Asked);
        EXPECT_EQ(c.Sub->currentIndex(), c.Kept);
        // The picture has to follow the index that was kept, not the one asked for.
        EXPECT_TRUE(same(c.SubImage, Form.SubchanImages[std::size_t(c.Kept)]));
        if (c.Image) {
            EXPECT_TRUE(same(c.Image, QPixmap(c.Picture)));
        }
    }
    // A mode box put back to "Cooked" takes its sub-channel back to none.
    Form.Mode1ComboBox->setCurrentText("Raw");
    // This sub-channel is allowed when it is set, so the reset has to come from the change of type
    // that follows.
    Form.Mode1SubchanComboBox->setCurrentIndex(1);
    Form.Mode1ComboBox->setCurrentText("Cooked");
    EXPECT_EQ(Form.Mode1SubchanComboBox->currentIndex(), 0);
    EXPECT_TRUE(same(Form.AudioImage, QPixmap(":/AUDIO")));
    Form.close();
}

TEST_F(Ripping, ACancelLeavesAValidPartialWav) {
    if (!HaveTool("soxi"))
        GTEST_SKIP() << "soxi missing";
    LoadCue(MakeCueDisc(Dir.filePath("src"), AudioDisc({600, 100})));
    // The first track is long enough for the cancel to fall in its middle. Where exactly depends
    // on the progress updates, so the length is only checked to lie between nothing and the full
    // 600 sectors.
    Status.CancelPast = 20;
    Rip({0, 1});
    EXPECT_EQ(Lines().last(), "Copy cancelled");
    EXPECT_EQ(OutFiles(), QStringList{"b T01 Audio 2352.wav"});
    const QString wav = Out("b T01 Audio 2352.wav");
    const qint64 samples = SoxInfo("-s", wav).toLongLong();
    EXPECT_GT(samples, 0);
    EXPECT_LT(samples, 600 * 588);
    // The file size has to agree with the sample count in the header, at 4 bytes a stereo sample,
    // so the header was brought up to date after the cancel.
    EXPECT_EQ(ReadAll(wav).size(), 44 + samples * 4);
}

// As a user: the options window shown modally over the grabbed list, two of three tracks
// chosen, OK, the save dialog, then the progress window's OK.
TEST_F(Ripping, AUserCopiesTwoTracks) {
    LoadCue(MakeCueDisc(Dir.filePath("src"), AudioDisc({60, 45, 30})));
    List.topLevelItem(0)->setSelected(true);
    // Track 2 is left out between the chosen ones, so the log and the files show that the run
    // skips it.
    List.topLevelItem(2)->setSelected(true);
    Owner.show();
    Form.FDrive = Drive;
    Form.FOwnerForm = &Owner;
    Form.FTrackItems = &List;
    // Has to be ready before ShowModal, which does not return until the window has closed.
    Dialogs.AnswerFile(Dir.filePath("b.c.iso"));
    bool ownerHidden = false;
    // The clicks run from inside the modal loop, once the window is up. The owner is looked at
    // right after OK, as it comes back later, when the progress window is closed.
    TWhenShown act(&Form, [&] {
        Form.AudioComboBox->setCurrentText("Pcm");
        Click(&Form, "OKBtn");
        ownerHidden = !Owner.isVisible();
    });
    ShowModal(&Form);
    EXPECT_TRUE(act.Fired());
    EXPECT_TRUE(ownerHidden);
    ASSERT_TRUE(Status.FCloseAllowed);
    EXPECT_EQ(Status.OperationCaption(), "[Copying Tracks]");
    // The caption keeps the number of the last track copied, which is its number on the disc and
    // not its place in the selection.
    EXPECT_EQ(Status.TrackCaption(), "Saving Track 3 Image");
    EXPECT_EQ(Status.TotalCaption(), "Total Progress");
    EXPECT_EQ(Lines(), (QStringList{"Reading speed set to Max", "Saving Track 1 to Audio/2352 image file",
                                    "Saving Track 3 to Audio/2352 image file", "Copy successful"}));
    EXPECT_EQ(Status.TotalBars.last(), 100);
    for (int bar : Status.TotalBars)
        EXPECT_LE(bar, 100);
    EXPECT_EQ(ApplicationTitle(), "Copy [100%]");
    EXPECT_EQ(OutFiles(), (QStringList{"b T01 Audio 2352.pcm", "b T03 Audio 2352.pcm"}));
    EXPECT_EQ(ReadAll(Out("b T03 Audio 2352.pcm")).size(), 30 * 2352);
    // Closing the progress window is what brings the owner window back.
    Click(&Status, "OKButton");
    EXPECT_FALSE(Status.isVisible());
    EXPECT_TRUE(Owner.isVisible());
    EXPECT_EQ(Dialogs.Shown().at(0).Filter, "ISO, PCM and WAV|*.ISO; *.WAV; *.PCM;");
}

TEST(RipLayout, SectorsPerRead) {
    // Each count is the largest whose bytes stay below 65536: 27 * 2352 is 63504 and 28 would be
    // 65856. For 2048 the limit itself does not count: 32 sectors would be exactly 65536, so 31
    // are read.
    for (auto [size, sectors] : {std::pair{2352, 27}, {2368, 27}, {2048, 31}, {2336, 28}, {2448, 26}}) {
        TRipLayout layout;
        layout.SectorSize = size;
        EXPECT_EQ(layout.SectorsPerRead(), sectors) << size;
    }
}
