/*
 * Takes packets from the queue, writes them to the recorder and shows the progress after each.
 * Errors go into the shared status flags, which tell the producer side why writing ended. The
 * queue is stopped before the cache is flushed, so a blocked producer need not wait for the flush.
 */
#include "engine/burn/DAOWriteThread.h"

#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "platform/runtime/Title.h"

#include <vector>

bool FlushWriterCache(const TDriveData& Drive, TStatusCore& Status) {
    Status.LogWriter("Synchronizing Cache");
    TSCSIStatus status;
    // SynchronizeCache and WritePacket10 return true on failure, with the details in status.
    if (!SynchronizeCache(Drive.HostAdapter, Drive.Target, status))
        return true;
    Status.LogWriter("Synchronize Cache Error occurred");
    Status.LogWriter(StatusText(status));
    Status.FWriteFailed = true;
    return false;
}

// Both pointers are copied at construction, so the queue has to exist before the writer is
// created.
DAO_Write::DAO_Write() : FStatus(StatusForm), FPacketList(PacketList) {}

void DAO_Write::Execute() {
    Log("Executing");
    FWritten = 0;
    std::vector<std::uint8_t> buffer(std::size_t(FPacketList->SlotSize()));
    TPacket packet;
    packet.Data = buffer.data();
    while (FWritten < FTotalSectors) {
        bool popped = false;
        try {
            popped = FPacketList->Pop(packet);
        } catch (...) {
        }
        // Tested before popped: a producer that gave up also stops the queue, and the failed Pop
        // would otherwise be recorded as a write error.
        if (FStatus->FCancelled || FStatus->FReadFailed)
            break;
        if (!popped) {
            Log("A critical error has occurred while trying to pop the cache");
            FStatus->FWriteFailed = true;
            break;
        }
        if (!FDebug) {
            TSCSIStatus status;
            if (WritePacket10(FDrive.HostAdapter, FDrive.Target, packet, status)) {
                Log("Write Error @ Sector " + QString::number(packet.LBA));
                Log(StatusText(status));
                FStatus->FWriteFailed = true;
                break;
            }
        }
        FWritten += packet.Sectors;
        const auto percent = int(RoundDivHalfEven(FWritten * 100, FTotalSectors));
        FStatus->SetBars({}, percent, FPacketList->FillPercent());
        SetApplicationTitle(QString(FTestWrite ? "Test [" : "Burn [") + QString::number(percent) + "%]");
    }
    FPacketList->Stop();
    if (FDebug)
        return;
    FlushWriterCache(FDrive, *FStatus);
}
