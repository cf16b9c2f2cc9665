#include "engine/scsi/MMCUnit.h"

#include "engine/scsi/DriveScan.h"
#include "engine/scsi/SCSIRequest.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"

TMMCUnit::TMMCUnit() : TMMCUnit(OpenScsiBuses()) {}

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
    if (FBound)
        UnbindASPI();
    FreeDriveRecords();
}
