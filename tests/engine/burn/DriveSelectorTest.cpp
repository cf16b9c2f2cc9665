/*
 * Clicks through the burn dialog with emulated recorders behind it and watches it from outside:
 * the message boxes it raises, the commands that reach the drive, and the lines and visibility of
 * the progress window. Recorders have to exist before a dialog is made, since its lists come from
 * RecorderList, and the dialog goes before they do. Most tests get both from Open; those that need
 * no recorder or two build their own. An answer is queued before the click or show that raises its
 * box. PacketList serves as the sign of a burn in progress: it is null when a burn was refused and
 * again when one has ended.
 */
#include "engine/burn/DriveSelector.h"
#include "engine/burn/Cache.h"
#include "engine/scsi/DriveScan.h"
#include "engine/status/Status.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Writes a real file of exactly the size the track claims, so 40 audio sectors of 2,352 bytes make
// 94,080 bytes. The track has a single index 1 covering the whole file, and its pregap of 150 is
// not part of the file.
TTrackImageData TrackAt(const QString& path, const QString& mode, int sectorSize, int sectors) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(sectors * sectorSize, '\x11'));
    TTrackImageData t;
    t.FileName = path;
    t.Mode = mode;
    t.SectorSize = sectorSize;
    t.SectorCount = sectors;
    t.DataSize = std::int64_t(sectors) * sectorSize;
    t.IndexCount = 1;
    t.Indexes[0] = TTrackIndex{1, 0, sectors, 0};
    t.Pregap = 150;
    return t;
}

// The opcodes the drive received, each run of repeats counted once.
std::vector<std::uint8_t> Sequence(TEmulatedDrive& drive) {
    // The drive may be asked the same thing several times in a row; folding such runs keeps the
    // expected lists independent of the number of polls. A command that comes back after a
    // different one is listed again.
    std::vector<std::uint8_t> ops;
    for (std::uint8_t op : drive.Log().Opcodes())
        if (ops.empty() || ops.back() != op)
            ops.push_back(op);
    return ops;
}

// A bus of two emulated recorders of these profiles, whose discs live in dir.
std::unique_ptr<TMMCUnit> TwoRecorders(const QTemporaryDir& dir, const QString& first,
                                       const QString& second) {
    // The list has the form profile=image;profile=image, and its order is the order the tests rely
    // on in RecorderList. The caller keeps the returned unit for as long as a dialog uses its
    // drives.
    QString error;
    auto bus = TEmulatedBus::FromList(
        first + "=" + dir.filePath("a.img") + ";" + second + "=" + dir.filePath("b.img"), &error);
    EXPECT_TRUE(bus) << error.toStdString();
    std::vector<std::unique_ptr<TScsiBus>> buses;
    // A unique_ptr can only be moved, so the vector cannot be filled from a braced list.
    buses.push_back(std::move(bus));
    auto unit = std::make_unique<TMMCUnit>(std::move(buses));
    EXPECT_EQ(RecorderList.size(), 2u);
    return unit;
}

// Holds one dialog, its owner window and the progress window, with or without a rig. Dialog is
// declared after Rig and is therefore destroyed before it, as Open also does by hand when a test
// changes recorders.
class BurnDialog : public ::testing::Test {
protected:
    void Open(const QString& profile = "standard") {
        Dialog.reset();
        Rig.reset(); // one bus at a time: the old one empties the drive lists when it goes
        Rig = std::make_unique<TBurnRig>(profile);
        Dialog = std::make_unique<TDriveSelectorForm>();
        Dialog->FPanelOwner = &Owner;
        Dialog->FTracks = {TrackAt(Rig->Path("a.pcm"), "Audio", 2352, 40)};
        // The 40 sectors of the track and its pregap of 150.
        Dialog->FTotalSectors = 190;
        Dialog->FDiscType = "CD-DA or CD-ROM";
        // Shown so that a test can see the owner disappear once a burn begins.
        Owner.show();
        Dialog->show();
    }
    void TearDown() override {
        // Tests that build their own recorders, or none, have no rig to end the burn, so the
        // progress window is released and closed directly. AllowClose comes first so that the
        // close is accepted.
        if (Rig) {
            Rig->EndBurn(Status);
        } else {
            Status.AllowClose();
            Status.close();
        }
    }
    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TStatusForm Status;
    QWidget Owner;
    std::unique_ptr<TBurnRig> Rig;
    std::unique_ptr<TDriveSelectorForm> Dialog;
};
} // namespace

TEST_F(BurnDialog, MethodsAndSpeedsFollowTheRecorder) {
    const struct {
        const char* profile;
        QStringList methods;
    } cases[] = {{"standard",
                  {"Session at Once (SAO) aka \"SEND CUE SHEET\"", "Disk at Once (DAO) aka \"RAW\"",
                   "Track at Once (TAO)"}},
                 {"raw96-only", {"Session at Once (SAO) aka \"SEND CUE SHEET\"", "Track at Once (TAO)"}},
                 {"tao-only", {"Track at Once (TAO)"}}};
    // The raw method is offered only where the recorder can do it: three methods for standard, two
    // for raw96-only, one for tao-only. Open replaces rig and dialog each round, so nothing
    // carries over from the previous profile.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        Open(c.profile);
        EXPECT_EQ(Dialog->windowTitle(), "Quarvel Studios - Smart Drive Selector 3.4-Technology");
        QStringList methods, speeds;
        for (int i = 0; i < Dialog->RecordingMethodComboBox->count(); ++i)
            methods << Dialog->RecordingMethodComboBox->itemText(i);
        EXPECT_EQ(methods, c.methods);
        // The expected number of speeds comes from the drive itself, so the test holds for any
        // profile's speed list.
        for (const TSpeedEntry& s : *RecorderList.front().Drive->WriteSpeeds)
            speeds << s.Text;
        ASSERT_EQ(Dialog->speedcombobox->count(), speeds.size());
        EXPECT_EQ(Dialog->speedcombobox->currentText(), "Max");
        EXPECT_EQ(Dialog->recorderscombobox->currentText(), RecorderList.front().Text);
    }
}

TEST_F(BurnDialog, WithoutADiscTheTrayIsLoadedOnceThenEjectedAndTheDialogStays) {
    Open();
    Rig->Drive().RemoveDisc();
    // Cleared after the dialog is up, so that only the commands caused by the click are compared.
    Rig->Drive().Log().Clear();
    Dialogs.Answer(mrOk);
    Click(Dialog.get(), "OKButton");
    EXPECT_EQ(Dialogs.Texts(), QStringList{"Test Unit Ready failed - Please make sure CD is in drive"});
    // The first readiness check fails, the tray is loaded and the check repeated; the second
    // failure leads to the eject, with no further attempt. PreventAllow comes before the final
    // StartStop, as a locked tray would not open.
    EXPECT_EQ(Sequence(Rig->Drive()),
              (std::vector<std::uint8_t>{OpTestUnitReady, OpStartStop, OpTestUnitReady, OpStartStop,
                                         OpPreventAllow, OpStartStop}));
    const auto entries = Rig->Drive().Log().Entries();
    // The low two bits of byte 4 say what happens to the tray: 2 unloads the disc, while 3 would
    // load it.
    EXPECT_EQ(entries.back().Cdb[4] & 0x03, 0x02); // the last one ejects
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_FALSE(Status.isVisible());
    EXPECT_EQ(PacketList, nullptr);
}

TEST_F(BurnDialog, LayoutsTheDiscCannotTakeAreRefusedBeforeAnyCommand) {
    Open();
    const QString path = Rig->Path("d.iso");
    // 100 copies of one valid track, so the number of tracks is the only reason left to refuse.
    std::vector<TTrackImageData> tooMany(100, Dialog->FTracks.front());
    const struct {
        std::vector<TTrackImageData> layout;
        QString box;
    } cases[] = {{{Dialog->FTracks.front(), TrackAt(path, "Mode1", 2336, 10)},
                  "Illegal BPS detected for Mode 1 track"},
                 {{TrackAt(path, "Mode2", 2048, 10)}, "Illegal BPS detected for Mode 2 track"},
                 {tooMany, "This layout holds 100 tracks; a CD holds at most 99."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        Dialog->FTracks = c.layout;
        Rig->Drive().Log().Clear();
        Dialogs.Clear();
        Dialogs.Answer(mrOk);
        Click(Dialog.get(), "OKButton");
        EXPECT_EQ(Dialogs.Texts(), QStringList{c.box});
        // Not even a readiness check is sent, which shows that the layout is judged before the
        // drive is touched.
        EXPECT_TRUE(Rig->Drive().Log().Opcodes().empty());
        EXPECT_TRUE(Dialog->isVisible());
    }
}

// A small write cache is warned about; speed and OPC failures are logged and the burn
// goes on; its end reports the outcome, ejects, lets the progress window close and
// closes the dialog.
TEST_F(BurnDialog, PreparationWarningsAndTheEndOfABurn) {
    Open("small-buffer");
    Rig->Drive().Faults().Add(TFault::Error(OpSetCdSpeed, TSense{5, 0x24, 0}, -1));
    Rig->Drive().Faults().Add(TFault::Error(OpSendOpc, TSense{5, 0x24, 0}, -1));
    // Unlike the two refusals above, this one ends the burn, so the test sees a complete run from
    // preparation to failure without writing a disc.
    Rig->Drive().Faults().Add(TFault::Error(OpSendCueSheet, TSense{5, 0x26, 0}));
    Dialog->TestBurnCheckBox->setChecked(true);
    Dialogs.Answer(mrOk);
    Click(Dialog.get(), "OKButton");
    ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
    // Exactly one box: the cache warning. The other failures and the end of the burn appear only
    // in the log.
    EXPECT_EQ(Dialogs.Texts(),
              QStringList{
                  "Wexcombe has detected that your CDR has a critically small amount of hardware write cache "
                  "(256k).  It is absolutely imperative that you close all other unnecessary applications "
                  "at this time.  Press OK to proceed with the burn."});
    EXPECT_EQ(Status.OperationCaption(), "[Test Burning]");
    EXPECT_FALSE(Owner.isVisible());
    const QStringList& lines = Status.LogLines();
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "Recording Device is TARNWICK EMULATED CD-RW");
    EXPECT_EQ(lines[1], "");
    // Speed and OPC are dealt with before the writing thread starts, so their lines stand above
    // the first Thread1 line.
    EXPECT_EQ(lines[2], "Unable to set recording speed - Continuing at current setting");
    EXPECT_EQ(lines[4], "Unable to send OPC information - Continuing at current setting");
    EXPECT_EQ(lines[6], "Thread1: Executing (Cache enabled)");
    EXPECT_TRUE(lines.contains("Thread1: Error sending cue sheet"));
    EXPECT_EQ(lines.last(), "Recording aborted due to error");
    // The failed burn has to clean up like a successful one: no packets left, the dialog closed
    // and the disc ejected by the last command.
    EXPECT_EQ(PacketList, nullptr);
    EXPECT_FALSE(Dialog->isVisible());
    const auto entries = Rig->Drive().Log().Entries();
    EXPECT_EQ(std::uint8_t(entries.back().Cdb[0]), OpStartStop);
    EXPECT_EQ(entries.back().Cdb[4] & 0x03, 0x02);
}

TEST_F(BurnDialog, UntickingEjectAsksFirst) {
    Open();
    // Answering No puts the tick back, so the box still reads checked after the click; Yes lets it
    // go.
    Dialogs.Answer(mrNo);
    Click(Dialog.get(), "EjectCDCheckBox");
    EXPECT_TRUE(Dialog->EjectCDCheckBox->isChecked());
    Dialogs.Answer(mrYes);
    Click(Dialog.get(), "EjectCDCheckBox");
    EXPECT_FALSE(Dialog->EjectCDCheckBox->isChecked());
    Click(Dialog.get(), "EjectCDCheckBox"); // ticking again asks nothing
    EXPECT_TRUE(Dialog->EjectCDCheckBox->isChecked());
    // Three clicks but two boxes: only the clicks that remove the tick ask.
    ASSERT_EQ(Dialogs.Texts().size(), 2);
    EXPECT_TRUE(
        Dialogs.Texts().front().startsWith("A recording operation requires that the drive's cache memory"));
    EXPECT_EQ(Dialogs.Shown().front().Type, mtWarning);
}

// Only a write cache of 1 to 511 KB is warned about; the warning does not stop the burn's
// preparation (here it ends at the empty tray).
TEST_F(BurnDialog, SmallWriteCachesAreWarnedAbout) {
    Open();
    // With the tray empty each click ends at the readiness check and leaves the dialog open, so
    // one dialog serves all the sizes.
    Rig->Drive().RemoveDisc();
    for (int size : {0, 1, 256, 511, 512, 2048}) {
        SCOPED_TRACE(size);
        Dialog->FDrive.BufferSize = size;
        Dialogs.Clear();
        // Both ends are tried: 1 and 511 warn, 512 does not. Neither does 0.
        const bool warned = size > 0 && size < 512;
        if (warned)
            Dialogs.Answer(mrOk);
        // A warned size raises two boxes, the warning and then the missing disc, so it needs two
        // answers; the others need one.
        Dialogs.Answer(mrOk);
        Click(Dialog.get(), "OKButton");
        QStringList expected;
        if (warned)
            expected << "Wexcombe has detected that your CDR has a critically small amount of hardware write "
                        "cache (" +
                            QString::number(size) +
                            "k).  It is absolutely imperative that you close all other unnecessary "
                            "applications at this time.  Press OK to proceed with the burn.";
        expected << "Test Unit Ready failed - Please make sure CD is in drive";
        EXPECT_EQ(Dialogs.Texts(), expected);
        // The first box tells the cases apart: the cache warning, or straight away the error about
        // the disc.
        EXPECT_EQ(Dialogs.Shown().front().Type, warned ? mtWarning : mtError);
    }
}

// The write speed sent is the chosen item's; typed text counts when it names an item and
// otherwise leaves the last chosen one (or "Max") in force.
TEST_F(BurnDialog, TheChosenSpeedIsSent) {
    Open();
    // The cases below use items 0 to 2.
    ASSERT_GE(Dialog->speedcombobox->count(), 3);
    // An item carries the number that is sent to the drive as its data; Max carries 0xFFFF.
    const auto speedOf = [&](int item) { return Dialog->speedcombobox->itemData(item).toInt(); };
    const struct {
        int chosen;
        QString typed;
        int sent;
    } cases[] = {{0, {}, 0xFFFF},
                 {2, {}, speedOf(2)},
                 {2, "bogus", speedOf(2)},
                 {0, "bogus", 0xFFFF},
                 {1, Dialog->speedcombobox->itemText(2), speedOf(2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " after item " + std::to_string(c.chosen));
        // The burn of the previous round closed the dialog.
        Dialog->show();
        // Chosen before typing, because this item is what unknown text falls back to: 2 then
        // "bogus" sends the speed of item 2, while 1 then the text of item 2 also sends that of
        // item 2.
        Dialog->speedcombobox->setCurrentIndex(c.chosen);
        if (!c.typed.isEmpty())
            TypeInto(Dialog.get(), "speedcombobox", c.typed);
        // The burn is cut short after the speed: the cue sheet is refused.
        Rig->Drive().Faults().Add(TFault::Error(OpSendCueSheet, TSense{5, 0x26, 0}));
        Rig->Drive().Log().Clear();
        Click(Dialog.get(), "OKButton");
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
        // Stays at -1 if no speed command was logged, which matches none of the expected values.
        int sent = -1;
        for (const TLoggedCommand& e : Rig->Drive().Log().Entries())
            if (e.Opcode() == OpSetCdSpeed)
                sent = std::uint8_t(e.Cdb[4]) << 8 | std::uint8_t(e.Cdb[5]);
        EXPECT_EQ(sent, c.sent);
        Click(&Status, "OKButton");
        // The end of the burn ejected the disc, and the next round needs one to get as far as
        // setting the speed.
        Rig->InsertBlankDisc();
    }
}

// Without recorders the dialog says so when it shows; with two, choosing the other one
// brings its speeds and methods and makes it the burn's recorder.
TEST_F(BurnDialog, TheMethodsAndTheDriveFollowTheChosenRecorder) {
    // No Open here, so there is no rig and RecorderList is empty.
    Dialog = std::make_unique<TDriveSelectorForm>();
    Dialogs.Answer(mrOk);
    Dialog->show();
    EXPECT_EQ(Dialogs.Texts(), QStringList{"There are no detected recording devices!"});
    EXPECT_EQ(Dialog->RecordingMethodComboBox->count(), 0);
    // With a track present, the missing recorder is what stops the click, not an empty layout.
    Dialog->FTracks = {TTrackImageData{}};
    Click(Dialog.get(), "OKButton"); // nothing to burn with: nothing happens
    EXPECT_EQ(PacketList, nullptr);
    EXPECT_FALSE(Status.isVisible());
    EXPECT_TRUE(Dialog->isVisible());
    Dialog.reset();

    QTemporaryDir dir;
    const auto unit = TwoRecorders(dir, "standard", "tao-only");
    ASSERT_EQ(RecorderList.size(), 2u);
    Dialog = std::make_unique<TDriveSelectorForm>();
    Dialog->show();
    EXPECT_EQ(Dialog->RecordingMethodComboBox->count(), 3);
    EXPECT_EQ(Dialog->FDrive.Target, RecorderList[0].Drive->Target);
    // Choosing by index must refresh methods, speeds and FDrive together; a stale FDrive would
    // send the burn to the first recorder.
    Dialog->recorderscombobox->setCurrentIndex(1);
    EXPECT_EQ(Dialog->RecordingMethodComboBox->count(), 1);
    EXPECT_EQ(Dialog->RecordingMethodComboBox->currentData().toInt(), int(bmTAO));
    EXPECT_EQ(Dialog->speedcombobox->currentText(), "Max");
    EXPECT_EQ(Dialog->FDrive.Target, RecorderList[1].Drive->Target);
    // Dialog belongs to the fixture and would otherwise outlive the local unit and its drives.
    Dialog.reset();
}

// The dialog is as wide as the widest text any recorder brings (a method, a speed, a
// recorder's name) and keeps one size from recorder to recorder and showing to showing.
TEST_F(BurnDialog, EveryTextReadsWholeAndTheSizeStays) {
    QTemporaryDir dir;
    // The first recorder offers only the shortest method.
    const auto unit = TwoRecorders(dir, "tao-only", "standard");
    // The helper's own check does not stop the test, and the loop below selects recorder 1.
    ASSERT_EQ(RecorderList.size(), 2u);
    Dialog = std::make_unique<TDriveSelectorForm>();
    Dialog->show();
    // Lets pending layout work finish, so that the size taken next is the settled one.
    QApplication::processEvents();
    const QSize size = Dialog->size();
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    EXPECT_EQ(Dialog->minimumSize(), Dialog->maximumSize());
    EXPECT_FALSE(Dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Selects every item in turn and compares its width with the room the box has for text. It
    // leaves the last item selected.
    auto whole = [](QComboBox* box) {
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            EXPECT_LE(TextWidth(box, box->currentText()), ComboTextRoom(box))
                << box->objectName().toStdString() << ": " << box->currentText().toStdString();
        }
    };
    // The dialog opens on recorder 0, so this goes to the longer texts, back and there again; the
    // size must not move at any step.
    for (int recorder : {1, 0, 1}) {
        SCOPED_TRACE(recorder);
        Dialog->recorderscombobox->setCurrentIndex(recorder);
        QApplication::processEvents();
        EXPECT_EQ(Dialog->size(), size);
        whole(Dialog->RecordingMethodComboBox);
        whole(Dialog->speedcombobox);
    }
    // Kept out of the loop because walking through this box switches the recorder itself.
    whole(Dialog->recorderscombobox);
    Dialog->hide();
    Dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(Dialog->size(), size);
    Dialog.reset();
}
