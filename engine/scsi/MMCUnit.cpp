/*
 * Ties the SCSI layer to the lifetime of one object: the constructor binds the buses, then asks
 * for the support info and scans, and the destructor unwinds this. Warnings from opening the buses
 * do not stop the start; an empty bus list does.
 */
#include "engine/scsi/MMCUnit.h"

#include "engine/scsi/DriveScan.h"
#include "engine/scsi/SCSIRequest.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"

namespace {

// The machine's buses, after telling the user what stands in the way of a drive.
std::vector<std::unique_ptr<TScsiBus>> BusesTellingWhy() {
    QStringList warnings;
    std::vector<std::unique_ptr<TScsiBus>> buses = OpenScsiBuses(&warnings);
    for (const QString& warning : warnings) {
        qWarning("%s", qPrintable(warning));
        MessageDlg(warning, mtWarning, mbOK);
    }
    return buses;
}

} // namespace

TMMCUnit::TMMCUnit() : TMMCUnit(BusesTellingWhy()) {}

TMMCUnit::TMMCUnit(std::vector<std::unique_ptr<TScsiBus>> buses) {
    FreeDriveRecords();
    if (buses.empty()) {
        MessageDlg("ASPI Manager (wnaspi32.dll) not found.  ASPI Interface disabled.", mtError, mbOK);
        return;
    }
    BindASPI(std::move(buses));
    FBound = true;
    GetSupportInfo();
    ScanBus();
}

TMMCUnit::~TMMCUnit() {
    // With no buses FBound stays false, so there is nothing to unbind.
    if (FBound)
        UnbindASPI();
    FreeDriveRecords();
}
