/*
 * Takes a chosen recorder to the point where writing can start, and holds the speed box, outcome
 * and eject helpers the burn dialogs share. ReadyRecorder comes first and on success leaves the
 * recorder reserved for the caller to release; SetSpeedAndOPC follows, and its refusals do not
 * stop the burn. The recorder commands tested here return true for failure, so the body of each
 * such if is the error path, except where TestUnitReady is negated.
 */
#include "engine/burn/RecorderChecks.h"

#include "engine/scsi/ASPIError.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/WidgetFit.h"

#include <QCheckBox>
#include <QComboBox>

bool ReadyRecorder(const TDriveData& Drive) {
    const std::uint8_t ha = Drive.HostAdapter, target = Drive.Target;
    // One burner per recorder: the recorder is this program's alone until the burn ends.
    QString holder;
    // Reserved ahead of the first command, so a recorder that is busy elsewhere is not disturbed.
    if (!ReserveASPIDevice(ha, target, &holder)) {
        MessageDlg("This recorder is busy: " + holder + ". Nothing was written to it.", mtError, mbOK);
        return false;
    }
    if (Drive.BufferSize != 0 && Drive.BufferSize < 512)
        MessageDlg(
            "Wexcombe has detected that your CDR has a critically small amount of hardware write cache (" +
                QString::number(Drive.BufferSize) +
                "k).  It is absolutely imperative that you close all other unnecessary applications at this "
                "time.  Press OK to proceed with the burn.",
            mtWarning, mbOK);
    if (!TestUnitReady(ha, target))
        return true;
    StartStopUnit(ha, target, "Load");
    if (!TestUnitReady(ha, target))
        return true;
    MessageDlg("Test Unit Ready failed - Please make sure CD is in drive", mtError, mbOK);
    StartStopUnit(ha, target, "Stop");
    // A drive whose medium is locked refuses to eject, so the unlock has to come before it.
    AllowMediumRemoval(ha, target);
    StartStopUnit(ha, target, "Eject");
    ReleaseASPIDevice(ha, target);
    return false;
}

void SetSpeedAndOPC(const TDriveData& Drive, std::uint16_t WriteSpeed) {
    TSCSIStatus status;
    if (SetCDSpeed(Drive.HostAdapter, Drive.Target, 0xFFFF, status, WriteSpeed)) {
        StatusForm->Log("Unable to set recording speed - Continuing at current setting");
        StatusForm->Log(StatusText(status));
    }
    if (SendOPC(Drive.HostAdapter, Drive.Target, status)) {
        StatusForm->Log("Unable to send OPC information - Continuing at current setting");
        StatusForm->Log(StatusText(status));
    }
}

void FillSpeeds(QComboBox* Box, const TDriveData& Drive) {
    Box->clear();
    // A drive without a speed list leaves the box empty, and ChosenWriteSpeed then returns 0xFFFF.
    if (Drive.WriteSpeeds)
        for (const TSpeedEntry& speed : *Drive.WriteSpeeds)
            Box->addItem(speed.Text, speed.Speed);
    Box->setCurrentIndex(0);
}

void FitRecorderBoxes(QComboBox* Recorders, QComboBox* Speeds) {
    QStringList recorders, speeds;
    for (const TDriveListItem& item : RecorderList) {
        recorders << item.Text;
        if (item.Drive && item.Drive->WriteSpeeds)
            for (const TSpeedEntry& speed : *item.Drive->WriteSpeeds)
                speeds << speed.Text;
    }
    FitComboBox(Recorders, recorders);
    FitComboBox(Speeds, speeds);
}

std::uint16_t ChosenWriteSpeed(const QComboBox* Box) {
    // Typed text that is the name of a speed chooses it.
    int item = Box->findText(Box->currentText());
    // Unmatched text falls back to the item last chosen. The match is exact and case-sensitive, so
    // "max" typed for "Max" counts as unmatched.
    if (item < 0)
        item = Box->currentIndex();
    const QVariant speed = Box->itemData(item);
    return speed.isValid() ? std::uint16_t(speed.toUInt()) : std::uint16_t(0xFFFF);
}

// The flags do not exclude each other: a burn that failed and was also cancelled logs both lines,
// while "complete" needs all three clear.
void LogBurnOutcome(TStatusCore& Status) {
    if (Status.FReadFailed || Status.FWriteFailed)
        Status.Log("Recording aborted due to error");
    if (Status.FCancelled)
        Status.Log("Recording cancelled");
    if (!Status.FReadFailed && !Status.FWriteFailed && !Status.FCancelled)
        Status.Log("Recording complete");
}

// The click has already changed the box, so a checked box was just ticked and needs no question.
void ConfirmNoEject(QCheckBox* Box) {
    if (Box->isChecked())
        return;
    if (MessageDlg(
            "A recording operation requires that the drive's cache memory be emptied.  If you disable this "
            "feature, you may need to manually eject and re-insert your CD to zero cache memory in between "
            "burning operations.  Are you sure you want to do this?",
            mtWarning, mbYes | mbNo) != mrYes)
        Box->setChecked(true);
}
