#pragma once
// A recorder for burn tests: one emulated drive of a named profile on an emulated bus,
// bound as the program's SCSI bus, with its record in RecorderList.

#include "engine/layout/WexcombeCETypes.h"
#include "engine/scsi/DriveData.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"
#include "platform/emudrive/EmulatedDrive.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

class TDriveSelectorForm;
class TScriptedDialogs;
class TStatusForm;

class TBurnRig {
public:
    // A blank 80-minute CD-R in a drive of the profile.
    explicit TBurnRig(const QString& profile = "standard");
    ~TBurnRig();

    TEmulatedDrive& Drive() const { return *FDrive; }
    // The program's record of the recorder.
    const TDriveData& Record() const { return *FRecord; }
    // Replaces the disc with a pressed audio disc of one track.
    void InsertPressedDisc();
    // Puts a fresh blank CD-R (80 minutes unless told) in the drive.
    void InsertBlankDisc(TMedium medium = TMedium::CdR80);
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Commands that started while another was under way.
    int OverlapViolations() const;
    // For a fixture's TearDown: a burn the test left running (its checks failed half-way)
    // is cancelled, its held commands let go, and awaited, so that no worker outlives the
    // windows and the recorder it uses; then the progress window closes. A burn that does
    // not end fails the test at once instead of holding the program until its time limit.
    void EndBurn(TStatusForm& Status);
    // The user cancels a burn whose writer is held in a command: Cancel, Yes to the question,
    // then the command is let go. False when no command was ever held.
    bool CancelHeldBurn(TStatusForm& Status, TScriptedDialogs& Dialogs);

private:
    QTemporaryDir FDir;
    std::unique_ptr<TMMCUnit> FUnit;
    TEmulatedBus* FBus = nullptr;
    TEmulatedDrive* FDrive = nullptr;
    std::shared_ptr<TDriveData> FRecord;
};

// Waits for a burn's last end handler, after which its progress window may close.
bool BurnEnded(const TStatusForm& Status, int TimeoutMs = 60000);

// A burn dialog for the recorders listed now, for an audio disc, with "Eject CD" unticked
// (so that no question comes up); the progress window hides Owner during a burn.
std::unique_ptr<TDriveSelectorForm> NewBurnDialog(QWidget& Owner);
// Shows the dialog with the layout (its totals as the layout panel gives them) and the
// writing method chosen, and clicks OK.
void ClickBurnOK(TDriveSelectorForm& Dialog, const std::vector<TTrackImageData>& Layout, int Method);
