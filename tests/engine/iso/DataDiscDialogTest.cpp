// The data-disc dialog on the emulated recorder: a default test burn and a real one with
// the commands the recorder receives, the written disc read back by outside readers and
// compared with the image file the same dialog writes without any drive, a second session,
// the legacy write and the chosen speed, and every failure ending with its line.

#include "IsoFixtures.h"

#include "engine/burn/Cache.h"
#include "engine/iso/DriveChooser.h"
#include "engine/scsi/DriveScan.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/DiscImages.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The opcodes the drive received, each run of repeats counted once.
std::vector<std::uint8_t> Sequence(TEmulatedDrive& drive) {
    std::vector<std::uint8_t> ops;
    for (std::uint8_t op : drive.Log().Opcodes())
        if (ops.empty() || ops.back() != op)
            ops.push_back(op);
    return ops;
}

class DataDiscDialog : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFile(Src("A.TXT"), PatternBytes(5000, 1));
        MakeFile(Src("sub/B.BIN"), PatternBytes(40000, 2));
        MakeFile(Src("sub/deeper/long name.dat"), PatternBytes(70001, 3));
        Tree.AddFiles({Src("A.TXT"), Src("sub")});
    }
    void TearDown() override {
        if (Rig) {
            Rig->Drive().Faults().ReleaseHang();
            Rig->EndBurn(Status);
        } else {
            Status.AllowClose();
            Status.close();
        }
    }
    QString Src(const QString& name) const { return Dir.filePath("src/" + name); }
    void Open(const QString& profile = "fast-atip") {
        Dialog.reset();
        Rig.reset(); // one bus at a time
        Rig = std::make_unique<TBurnRig>(profile);
        Dialog = std::make_unique<TDriveChooserForm>();
        Owner.show();
        Show(Tree);
    }
    // Hands the tree over as the file-system builder does and shows the dialog.
    void Show(TFileSystemTree& tree, const QString& image = {}) {
        Dialog->FBuilderForm = &Owner;
        Dialog->FSizes = tree.Sizes();
        Dialog->FImageFileName = image.isEmpty() ? Dir.filePath("disc.iso") : image;
        Dialog->FRoot = &tree.Root();
        Dialog->show();
    }
    // Clicks OK and waits for the burn's end; the progress window is closed by its OK.
    void Burn() {
        Rig->Drive().Log().Clear();
        Click(Dialog.get(), "OKButton");
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
        EXPECT_FALSE(Dialog->isVisible());
        EXPECT_EQ(PacketList, nullptr);
        Click(&Status, "OKButton");
    }
    std::vector<TLoggedCommand> Writes(std::uint8_t op = OpWrite10) const {
        std::vector<TLoggedCommand> writes;
        for (const TLoggedCommand& e : Rig->Drive().Log().Entries())
            if (e.Opcode() == op)
                writes.push_back(e);
        return writes;
    }
    QByteArray UserData(std::int32_t from, std::int32_t count) {
        QByteArray data;
        std::uint8_t sector[2352];
        for (std::int32_t lba = from; lba < from + count; ++lba) {
            EXPECT_TRUE(Rig->Drive().Disc()->ReadSector(lba, sector, nullptr)) << lba;
            data.append(reinterpret_cast<const char*>(sector) + 16, 2048);
        }
        return data;
    }
    std::int32_t StartOf() const {
        for (const QString& line : Status.LogLines())
            if (line.startsWith("Thread1: Start LBA is "))
                return line.mid(22).toInt();
        return -1;
    }

    QTemporaryDir Dir;
    TTempAppDir App;
    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TStatusForm Status;
    QWidget Owner;
    TFileSystemTree Tree;
    std::unique_ptr<TBurnRig> Rig;
    std::unique_ptr<TDriveChooserForm> Dialog;
};

// The dates a build stamps (the descriptor's, and every directory's "." and ".." records)
// blanked, so that two builds of one tree compare byte for byte.
QByteArray WithoutDates(QByteArray volume, const TFileSystemNode& root) {
    const auto blank = [&](qsizetype at, int bytes) {
        if (at + bytes <= volume.size())
            volume.replace(at, bytes, QByteArray(bytes, '\0'));
    };
    blank(16 * 2048 + 156 + 18, 7);
    blank(16 * 2048 + 813, 34);
    std::vector<const TFileSystemNode*> folders{&root};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const qsizetype at = qsizetype(folders[i]->Record.Extent) * 2048;
        blank(at + 18, 7);
        blank(at + 34 + 18, 7);
        for (const auto& child : folders[i]->Children)
            if (child->IsDirectory())
                folders.push_back(child.get());
    }
    return volume;
}
} // namespace

// "Test Burn" is ticked at first: the recorder is readied and set for a track-at-once Mode 1
// track of a multi-session disc, the volume written in a test write from the next writable
// address, and the disc ejected; no session is closed and the disc stays blank.
TEST_F(DataDiscDialog, TheDefaultIsATestBurn) {
    Open();
    EXPECT_EQ(Dialog->windowTitle(), "Drive Selector");
    EXPECT_TRUE(Dialog->TestBurnCheckBox->isChecked());
    EXPECT_TRUE(Dialog->EjectCDCheckBox->isChecked());
    EXPECT_FALSE(Dialog->DebugCheckBox->isChecked());
    EXPECT_FALSE(Dialog->Write12->isChecked());
    EXPECT_EQ(Dialog->SpeedComboBox->currentText(), "Max");
    for (QComboBox* box : {Dialog->RecordersComboBox, Dialog->SpeedComboBox})
        for (int i = 0; i < box->count(); ++i)
            EXPECT_LE(TextWidth(box, box->itemText(i)), ComboTextRoom(box)) << box->itemText(i).toStdString();
    Burn();
    EXPECT_EQ(
        Sequence(Rig->Drive()),
        (std::vector<std::uint8_t>{OpTestUnitReady, OpReadDiscInfo, OpModeSelect, OpSetCdSpeed, OpSendOpc,
                                   OpReadTrackInfo, OpWrite10, OpSynchronizeCache, OpStartStop}));
    const QByteArray page = Rig->Drive().Log().LastModeSelectPage();
    ASSERT_GE(page.size(), 5);
    // Test write, track-at-once (and underrun-free recording, which this recorder has).
    EXPECT_EQ(std::uint8_t(page[2]), 0x11 | 0x40);
    EXPECT_EQ(std::uint8_t(page[3]), 0xC4); // multi-session, Mode 1
    EXPECT_EQ(std::uint8_t(page[4]), 0x08);
    std::int32_t next = 0;
    for (const TLoggedCommand& w : Writes()) {
        EXPECT_EQ(w.Lba, next);
        next += std::int32_t(w.Blocks);
    }
    EXPECT_EQ(next, 300);
    EXPECT_EQ(Rig->Drive().Log().Entries().back().Cdb[4] & 0x03, 0x02); // eject
    EXPECT_EQ(Rig->Drive().Disc()->Status(), TDiscStatus::Blank);

    EXPECT_EQ(Status.OperationCaption(), "[Test Burning File System]");
    QStringList lines = Status.LogLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Recording Device is " + Rig->Record().VendorID + " " + Rig->Record().ProductID);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Beginning Multi-session TAO Burn");
    EXPECT_EQ(lines.last(), "Recording complete");
    for (const QString& line : lines.mid(3, lines.size() - 4))
        EXPECT_TRUE(line.startsWith("Thread1: ") || line.startsWith("Thread2: ")) << line.toStdString();
    for (const char* line : {"Thread1: Start LBA is 0", "Thread2: Executing", "Thread2: Synchronizing Cache",
                             "Thread1: FSB TAO Track Writer has terminated"})
        EXPECT_TRUE(lines.contains(line)) << line;
    EXPECT_FALSE(Status.LogText().contains("Closing Session"));
    EXPECT_TRUE(Owner.isVisible());
}

// A real burn leaves one data track in an appendable session whose user data is the image
// file the dialog writes without any drive (zeros after it up to 300 sectors); outside
// readers give the files back; a second burn starts 11,400 sectors after the first
// session's lead-out.
TEST_F(DataDiscDialog, ARealBurnHoldsTheImageAndASecondSessionFollows) {
    Open();
    Dialog->TestBurnCheckBox->setChecked(false);
    Burn();
    EXPECT_EQ(Status.OperationCaption(), "[Burning File System]");
    EXPECT_EQ(Status.LogLines().last(), "Recording complete");
    EXPECT_EQ(Rig->Drive().Log().CountOf(OpClose), 1);
    ASSERT_EQ(Rig->Drive().Disc()->Status(), TDiscStatus::Appendable);
    const std::int32_t leadOut = Rig->Drive().Disc()->Sessions().back().LeadOutStart;
    const QString cue = Dir.filePath("disc.cue"), bin = Dir.filePath("disc.bin");
    ASSERT_TRUE(Rig->Drive().Disc()->Export(cue, bin, {}, nullptr));
    EXPECT_EQ(CdInfoTracks(cue), (std::vector<TListedTrack>{{1, 0, "data"}, {170, leadOut, "leadout"}}));
    const qsizetype total = qsizetype(Tree.Sizes().TotalSectors());
    ASSERT_LT(total, 300);
    const QByteArray burned = UserData(0, 300);

    // The same tree written to the image file alone: not a command to the recorder.
    Dialog->DebugCheckBox->setChecked(true);
    Show(Tree, Dir.filePath("alone.iso"));
    Burn();
    EXPECT_TRUE(Rig->Drive().Log().Opcodes().empty());
    const QStringList lines = Status.LogLines();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"Thread1: " + Dir.filePath("alone.iso") + " written successfully",
                           "Recording complete"}));
    const QByteArray image = ReadAll(Dir.filePath("alone.iso"));
    ASSERT_EQ(image.size(), total * 2048);
    EXPECT_TRUE(WithoutDates(burned.left(total * 2048), Tree.Root()) == WithoutDates(image, Tree.Root()));
    EXPECT_TRUE(burned.mid(total * 2048) == QByteArray((300 - total) * 2048, '\0'));
    ExpectReadersGiveBackTheTree(WriteAll(Dir.filePath("burned.iso"), burned.left(total * 2048)), Tree.Root(),
                                 Dir.filePath("read"));

    TFileSystemTree second;
    second.AddFiles({MakeFile(Src("second/C.TXT"), PatternBytes(100000, 4))});
    Dialog->DebugCheckBox->setChecked(false);
    Show(second);
    Burn();
    EXPECT_EQ(Status.LogLines().last(), "Recording complete");
    const std::int32_t S = StartOf();
    EXPECT_EQ(S, leadOut + 11400);
    const QString session =
        WriteAll(Dir.filePath("second.iso"), UserData(S, std::int32_t(second.Sizes().TotalSectors())));
    const TToolResult listing = RunTool("isoinfo", {"-N", QString::number(S), "-f", "-i", session});
    EXPECT_EQ(listing.Out.trimmed(), "/C.TXT") << listing.Err.toStdString();
}

// "Legacy TAO Mode" writes with WRITE(12); the chosen speed's kB/s goes to SET CD SPEED.
TEST_F(DataDiscDialog, LegacyWritesAndTheChosenSpeed) {
    Open();
    ASSERT_GE(Dialog->SpeedComboBox->count(), 3);
    Dialog->SpeedComboBox->setCurrentIndex(2);
    Click(Dialog.get(), "Write12");
    Burn();
    EXPECT_TRUE(Writes(OpWrite10).empty());
    EXPECT_FALSE(Writes(OpWrite12).empty());
    int sent = -1;
    for (const TLoggedCommand& e : Rig->Drive().Log().Entries())
        if (e.Opcode() == OpSetCdSpeed)
            sent = std::uint8_t(e.Cdb[4]) << 8 | std::uint8_t(e.Cdb[5]);
    EXPECT_EQ(sent, Dialog->SpeedComboBox->itemData(2).toInt());
    EXPECT_EQ(Status.LogLines().last(), "Recording complete");
}

// Without a disc the tray is loaded once, then stopped, unlocked and ejected; a recorder
// that refuses the write parameters gets its box. Either way the dialog stays and nothing
// is started.
TEST_F(DataDiscDialog, PreparationFailuresKeepTheDialogOpen) {
    Open();
    Rig->Drive().RemoveDisc();
    Rig->Drive().Log().Clear();
    Dialogs.Answer(mrOk);
    Click(Dialog.get(), "OKButton");
    EXPECT_EQ(Dialogs.Texts(), QStringList{"Test Unit Ready failed - Please make sure CD is in drive"});
    EXPECT_EQ(Sequence(Rig->Drive()),
              (std::vector<std::uint8_t>{OpTestUnitReady, OpStartStop, OpTestUnitReady, OpStartStop,
                                         OpPreventAllow, OpStartStop}));
    EXPECT_EQ(Rig->Drive().Log().Entries().back().Cdb[4] & 0x03, 0x02);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_FALSE(Status.isVisible());

    Rig->InsertBlankDisc();
    Rig->Drive().Faults().Add(TFault::Error(OpModeSelect, TSense{5, 0x26, 0}));
    Rig->Drive().Log().Clear();
    Dialogs.Clear();
    Dialogs.Answer(mrOk);
    Click(Dialog.get(), "OKButton");
    EXPECT_EQ(Dialogs.Texts(), QStringList{"Error setting write parameters"});
    EXPECT_EQ(Sequence(Rig->Drive()).back(), OpModeSelect);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_FALSE(Status.isVisible());
    EXPECT_EQ(PacketList, nullptr);
}

// Failures during the burn, each ending with its line and the final one, never closing the
// session after a failure; a refused speed and OPC are only logged.
TEST_F(DataDiscDialog, FailuresDuringTheBurnEndWithTheirLines) {
    const struct {
        const char* name;
        std::vector<TFault> faults;
        bool test;
        QStringList lines;
        QString last;
        int closes;
    } cases[] = {
        {"speed and OPC refused",
         {TFault::Error(OpSetCdSpeed, TSense{5, 0x24, 0}, -1),
          TFault::Error(OpSendOpc, TSense{5, 0x24, 0}, -1)},
         true,
         {"Unable to set recording speed - Continuing at current setting",
          "Unable to send OPC information - Continuing at current setting"},
         "Recording complete",
         0},
        {"write error",
         {TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(22, 22)},
         false,
         {"Thread2: Write Error @ Sector 16"},
         "Recording aborted due to error",
         0},
        {"cache flush refused",
         {TFault::Error(OpSynchronizeCache, TSense{3, 0x0C, 0}, -1)},
         false,
         {"Thread2: Synchronize Cache Error occurred"},
         "Recording aborted due to error",
         0},
        {"session close refused",
         {TFault::Error(OpClose, TSense{3, 0x0C, 0}, -1)},
         false,
         {"Thread2: Closing Session", "Thread2: Close Session Error occurred"},
         "Recording aborted due to error",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        for (const TFault& f : c.faults)
            Rig->Drive().Faults().Add(f);
        Dialog->TestBurnCheckBox->setChecked(c.test);
        Burn();
        for (const QString& line : c.lines)
            EXPECT_TRUE(Status.LogLines().contains(line)) << Status.LogText().toStdString();
        EXPECT_EQ(Status.LogLines().last(), c.last);
        if (c.closes >= 0) {
            EXPECT_EQ(Rig->Drive().Log().CountOf(OpClose), c.closes);
        }
    }

    // Cancelled while the recorder holds a write.
    Open();
    Rig->Drive().Faults().Add(TFault::Of(OpWrite10, TFault::Hang).At(0, 0));
    Rig->Drive().Log().Clear();
    Click(Dialog.get(), "OKButton");
    ASSERT_TRUE(Rig->CancelHeldBurn(Status, Dialogs));
    ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
    EXPECT_EQ(Status.LogLines().last(), "Recording cancelled");
    EXPECT_EQ(Rig->Drive().Log().CountOf(OpClose), 0);
    EXPECT_FALSE(Dialog->isVisible());
}

// Unticking "Eject CD when done" asks first; a write cache of 1 to 511 KB is warned about
// before the recorder is asked anything; without recorders the dialog says so and OK waits
// for "Output to ISO file only".
TEST_F(DataDiscDialog, QuestionsWarningsAndNoRecorder) {
    Open("small-buffer");
    Dialogs.Answer(mrNo);
    Click(Dialog.get(), "EjectCDCheckBox");
    EXPECT_TRUE(Dialog->EjectCDCheckBox->isChecked());
    Dialogs.Answer(mrYes);
    Click(Dialog.get(), "EjectCDCheckBox");
    EXPECT_FALSE(Dialog->EjectCDCheckBox->isChecked());
    ASSERT_EQ(Dialogs.Texts().size(), 2);
    EXPECT_TRUE(
        Dialogs.Texts()[0].startsWith("A recording operation requires that the drive's cache memory be "
                                      "emptied.  If you disable this feature"));

    Rig->Drive().RemoveDisc();
    for (int size : {256, 0, 2048}) {
        SCOPED_TRACE(size);
        if (size != 256)
            Dialog->FDrive.BufferSize = size;
        Dialogs.Clear();
        Dialogs.Answer(mrOk);
        if (size == 256)
            Dialogs.Answer(mrOk);
        Click(Dialog.get(), "OKButton");
        QStringList expected;
        if (size == 256)
            expected
                << "Wexcombe has detected that your CDR has a critically small amount of hardware write "
                   "cache "
                   "(256k).  It is absolutely imperative that you close all other unnecessary applications "
                   "at this time.  Press OK to proceed with the burn.";
        expected << "Test Unit Ready failed - Please make sure CD is in drive";
        EXPECT_EQ(Dialogs.Texts(), expected);
    }

    Dialog.reset();
    Rig.reset();
    ASSERT_TRUE(RecorderList.empty());
    Dialog = std::make_unique<TDriveChooserForm>();
    Dialogs.Clear();
    Dialogs.Answer(mrOk);
    Show(Tree);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"There are no detected recording devices!"});
    EXPECT_FALSE(Dialog->OKButton->isEnabled());
    Click(Dialog.get(), "DebugCheckBox");
    EXPECT_TRUE(Dialog->OKButton->isEnabled());
    Click(Dialog.get(), "DebugCheckBox");
    EXPECT_FALSE(Dialog->OKButton->isEnabled());
    Dialog.reset();
}
