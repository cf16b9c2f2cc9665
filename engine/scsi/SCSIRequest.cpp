/*
 * Sends request blocks through SendASPI32Command and reduces the result to 0 or 1. SendSCSIRequest
 * repeats ExecSCSICommand while DriveWillBeReady sees a passing condition in the block, and copies
 * the block's status fields out only after giving up.
 */
#include "engine/scsi/SCSIRequest.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Dialogs.h"

namespace {

constexpr int MaxBusyPauses = 3000;
constexpr unsigned BusyPauseMs = 100;

// Busy, becoming ready, or insufficient time for the operation: worth asking again.
bool DriveWillBeReady(const TASPIRequest& request) {
    if (request.HostAdapterStatus != HASTAT_OK)
        return false;
    // Busy is tested first because it needs no sense data; the sense bytes count only with a check
    // condition.
    if (request.TargetStatus == STATUS_BUSY)
        return true;
    std::uint8_t key = request.SenseData[2] & 0x0F, asc = request.SenseData[12];
    return request.TargetStatus == STATUS_CHKCOND &&
           ((key == 0x02 && asc == 0x04) || (key == 0x06 && asc == 0x2E));
}

} // namespace

std::uint8_t ExecSCSICommand(TASPIRequest& Request) {
    Request.CommandCode = SC_EXEC_SCSI_CMD;
    // Covers bytes 0 to 13, so the ASCQ in byte 13 is the last one asked for.
    Request.SenseLength = 14;
    return SendASPI32Command(Request) == SS_COMP ? 0 : 1;
}

std::uint8_t SendSCSIRequest(TASPIRequest& Request, TSCSIStatus& Status) {
    Status = {};
    for (int round = 1;; ++round) {
        if (ExecSCSICommand(Request) == 0)
            return 0;
        if (!DriveWillBeReady(Request))
            break;
        // Rounds 1 to 3,000 can each end in a pause, about 300 seconds in all; a failure in round
        // 3,001 ends the loop.
        if (round > MaxBusyPauses) {
            MessageDlg("Operation has timed out", mtError, mbOK);
            break;
        }
        Sleep(BusyPauseMs);
    }
    Status.ASPIStatus = Request.RequestStatus;
    Status.HostAdapterStatus = Request.HostAdapterStatus;
    Status.TargetStatus = Request.TargetStatus;
    Status.SenseKey = Request.SenseData[2] & 0x0F;
    Status.ASC = Request.SenseData[12];
    Status.ASCQ = Request.SenseData[13];
    return 1;
}

std::uint8_t GetSupportInfo() {
    return std::uint8_t(GetASPI32SupportInfo() & 0xFF);
}

std::uint8_t HostAdapterInquiry(std::uint8_t Adapter) {
    TASPIAdapterInquiry inquiry;
    inquiry.HostAdapter = Adapter;
    return SendASPI32Command(inquiry) == SS_COMP ? 0 : 1;
}
