/*
 * Puts emulated drives behind the program's SCSI unit and drives burns through the real dialogs.
 * Binding hands the bus to the unit and keeps plain pointers to the bus and its first drive, which
 * are valid as long as the unit lives. A burn test prepares a dialog, clicks OK with a layout,
 * then waits for the end or cancels while a command is held. Its teardown ends what is still
 * running before the rig is destroyed.
 */
#include "support/BurnRig.h"

#include "engine/burn/Cache.h"
#include "engine/burn/DriveSelector.h"
#include "engine/scsi/DriveScan.h"
#include "engine/status/Status.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

TBurnRig::TBurnRig(const QString& profile) {
    Bind(profile + "/cdr80=" + FDir.filePath("disc.img"));
    // A failed scan leaves FRecord empty, and Record() must not be called then. The constructor
    // for several profiles does not set it at all.
    EXPECT_EQ(RecorderList.size(), 1u);
    if (!RecorderList.empty())
        FRecord = RecorderList.front().Drive;
}

TBurnRig::TBurnRig(const QStringList& profiles) {
    Bind(profiles.join(';'));
}

void TBurnRig::Bind(const QString& drives) {
    QString error;
    auto bus = TEmulatedBus::FromList(drives, &error);
    EXPECT_TRUE(bus) << error.toStdString();
    if (!bus)
        return;
    // Both pointers are taken here because the bus is moved into the unit below.
    FBus = bus.get();
    FDrive = bus->Drive(0, 0);
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    FUnit = std::make_unique<TMMCUnit>(std::move(buses));
}

TEmulatedDrive& TBurnRig::Drive(int target) const {
    return target == 0 ? *FDrive : *FBus->Drive(0, target);
}

void TBurnRig::InsertDisc(std::unique_ptr<TDisc> disc, int target) {
    ASSERT_TRUE(disc);
    Drive(target).InsertDisc(std::move(disc));
}

void TBurnRig::InsertPressedDisc(const QString& cuePath, int target) {
    QString error;
    auto disc = TDisc::Pressed(cuePath, &error);
    ASSERT_TRUE(disc) << error.toStdString();
    InsertDisc(std::move(disc), target);
}

// Members go in reverse order of declaration, so the unit and its bus are gone before the
// temporary folder with the disc image is removed.
TBurnRig::~TBurnRig() = default;

void TBurnRig::InsertPressedDisc() {
    QFile bin(FDir.filePath("pressed.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write(QByteArray(300 * 2352, '\0'));
    // Closing writes out the buffered data before the sheet that names this file is read.
    bin.close();
    QFile cue(FDir.filePath("pressed.cue"));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.write("FILE \"pressed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    cue.close();
    InsertPressedDisc(cue.fileName());
}

void TBurnRig::InsertBlankDisc(TMedium medium) {
    QString error;
    auto disc = TDisc::Recordable(medium, QString(), &error);
    ASSERT_TRUE(disc) << error.toStdString();
    InsertDisc(std::move(disc));
}

int TBurnRig::OverlapViolations() const {
    return FBus ? FBus->OverlapViolations() : 0;
}

void TBurnRig::EndBurn(TStatusForm& Status) {
    // The burn dialog's last end handler frees the queue.
    if (PacketList && FDrive) {
        // The faults are cleared first, so that no further command is caught while the cancelled
        // burn winds down. A queue that is already empty skips all this.
        FDrive->Faults().Clear();
        Status.FCancelled = true;
        // Released on every look: a command may be between taking its hang and waiting.
        if (!WaitUntil(
                [&] {
                    FDrive->Faults().ReleaseHang();
                    return PacketList == nullptr;
                },
                60000)) {
            ADD_FAILURE() << "The burn did not end:\n" << Status.LogText().toStdString();
            // Returning would let the worker run on into windows and drives that are being
            // destroyed.
            std::abort();
        }
    }
    Status.AllowClose();
    Status.close();
}

bool TBurnRig::CancelHeldBurn(TStatusForm& Status, TScriptedDialogs& Dialogs) {
    if (!WaitUntil([&] { return FDrive->Faults().Hanging(); }))
        return false;
    // The answer is lined up before the click that brings up the question. The command is let go
    // only afterwards, so the writer resumes with the cancellation already made.
    Dialogs.Answer(mrYes);
    Click(&Status, "CancelBtn");
    FDrive->Faults().ReleaseHang();
    return true;
}

bool BurnEnded(const TStatusForm& Status, int TimeoutMs) {
    return WaitUntil([&] { return Status.FCloseAllowed.load(); }, TimeoutMs);
}

std::unique_ptr<TDriveSelectorForm> NewBurnDialog(QWidget& Owner) {
    auto dialog = std::make_unique<TDriveSelectorForm>();
    dialog->FPanelOwner = &Owner;
    dialog->FDiscType = "CD-DA or CD-ROM";
    dialog->EjectCDCheckBox->setChecked(false);
    return dialog;
}

void ClickBurnOK(TDriveSelectorForm& Dialog, const std::vector<TTrackImageData>& Layout, int Method) {
    Dialog.show();
    // findData() gives -1 for a method the dialog does not offer, which leaves nothing selected.
    Dialog.RecordingMethodComboBox->setCurrentIndex(Dialog.RecordingMethodComboBox->findData(Method));
    Dialog.FTracks = Layout;
    Dialog.FTotalSectors = Dialog.FDataSectors = 0;
    for (const TTrackImageData& t : Layout) {
        // The total takes in the gaps, the data count leaves out index 00. Rows of 300 and 450
        // sectors with pregaps of 150 and 75, no postgap and no index 00 give 975 and 750.
        Dialog.FTotalSectors += t.Pregap + t.SectorCount + t.Postgap;
        Dialog.FDataSectors += t.SectorCount - t.Index0Length();
    }
    Click(&Dialog, "OKButton");
}
