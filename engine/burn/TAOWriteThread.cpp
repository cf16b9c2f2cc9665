/*
 * Pops packets and writes them until this track's sector count is reached, then flushes the
 * recorder and, if asked, closes the session. Counting matters because the queue is shared with
 * the following track: one pop too many would take that track's data. Failures travel through the
 * flags in FStatus, which are read after each pop and again before the session is closed.
 */
#include "engine/burn/TAOWriteThread.h"

#include "engine/burn/DAOWriteThread.h"

#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "platform/runtime/Title.h"

#include <algorithm>
#include <vector>

// The producer's CreateWriter overwrites both defaults.
TAO_Write::TAO_Write() : FStatus(StatusForm), FPacketList(PacketList) {}

void TAO_Write::Execute() {
    Log("Executing");
    std::vector<std::uint8_t> buffer(std::size_t(FPacketList->SlotSize()));
    TPacket packet;
    packet.Data = buffer.data();
    bool early = false;
    for (std::int64_t done = 0; done < FSectors;) {
        bool popped = false;
        try {
            popped = FPacketList->Pop(packet);
        } catch (...) {
        }
        // Tested before popped, so that a pop left empty by a cancel or a failed read is not
        // reported as a write error.
        if (FStatus->FCancelled || FStatus->FReadFailed) {
            early = true;
            break;
        }
        if (!popped) {
            Log("A critical error has occurred while trying to pop the cache");
            FStatus->FWriteFailed = true;
            early = true;
            break;
        }
        if (!FDebug) {
            TSCSIStatus status;
            const Byte failed = FWrite12 ? WritePacket12(FDrive.HostAdapter, FDrive.Target, packet, status)
                                         : WritePacket10(FDrive.HostAdapter, FDrive.Target, packet, status);
            if (failed) {
                Log("Write Error @ Sector " + QString::number(packet.LBA));
                Log(StatusText(status));
                FStatus->FWriteFailed = true;
                early = true;
                break;
            }
        }
        done += packet.Sectors;
        FWritten += packet.Sectors;
        if (FDebug)
            Log("w  LBA: " + QString::number(packet.LBA) + " to " +
                QString::number(packet.LBA + packet.Sectors) + "  s:" + QString::number(packet.Sectors) +
                " b:" + QString::number(packet.Length) + " sw:" + QString::number(FWritten));
        // Postgaps are written beyond the layout's data sectors.
        const auto percent = int(std::min<std::int64_t>(
            RoundDivHalfEven(FWritten * 100, std::max<std::int64_t>(FDataSectors, 1)), 100));
        // A postgap can push the ratio past 100: 18,150 of 18,000 sectors rounds to 101 and is
        // shown as 100.
        FStatus->SetBars({}, percent, FPacketList->FillPercent());
        SetApplicationTitle(QString(FTestWrite ? "Test [" : "Burn [") + QString::number(percent) + "%]");
    }
    // The queue carries on into the next track unless this burn ends here.
    if (early)
        FPacketList->Stop();
    // Set on every path and before the flush, so that an early end still hands on the sectors
    // counted so far.
    FStatus->FTotalDone = std::uint64_t(FWritten);
    if (FDebug)
        return;
    // An unflushed track is not closed either: the next one has no address to go to.
    if (!FlushWriterCache(FDrive, *FStatus))
        return;
    if (FStatus->FCancelled || FStatus->FReadFailed || FStatus->FWriteFailed || !FCloseSession || FTestWrite)
        return;
    Log("Closing Session");
    TSCSIStatus status;
    if (CloseSession(FDrive.HostAdapter, FDrive.Target, status)) {
        Log("Close Session Error occurred");
        Log(StatusText(status));
        FStatus->FWriteFailed = true;
    }
}
