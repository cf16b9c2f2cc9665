#pragma once
// Emulated drives for the disc engine's tests, on an emulated bus bound as the program's
// SCSI bus: a recorder for burn tests, or drives of any profiles (readers among them),
// listed in DriveList and RecorderList by the program's own bus scan.

#include "engine/layout/WexcombeCETypes.h"
#include "engine/scsi/DriveData.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"
#include "platform/emudrive/EmulatedDrive.h"

#include <QStringList>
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
    // Drives of the profiles on targets 0, 1, ... with empty trays.
    explicit TBurnRig(const QStringList& profiles);
    ~TBurnRig();

    // The drive on a target (the recorder: target 0).
    TEmulatedDrive& Drive(int target = 0) const;
    // The program's record of the recorder.
    const TDriveData& Record() const { return *FRecord; }
    // Puts a disc in a drive's tray, closed.
    void InsertDisc(std::unique_ptr<TDisc> disc, int target = 0);
    // A pressed disc from a CUE sheet.
    void InsertPressedDisc(const QString& cuePath, int target = 0);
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
    // Binds a bus of the drives (a TARNWICK_EMULATED_DRIVES list) and scans it.
    void Bind(const QString& drives);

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
