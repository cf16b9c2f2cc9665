/*
 * Produces the sectors of a session-at-once burn and queues them for the writer. Execute calls
 * Prepare, which requires a blank disc and sends the cue sheet, then takes each row's pregap,
 * sectors and postgap through Produce. FTrack holds the current row for all of these methods, and
 * errors reach the rest of the program through FStatus flags. Finish runs on the failure paths
 * too.
 */
#include "engine/burn/SAOCacheThread.h"

#include "engine/burn/TrackSource.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"

#include <algorithm>

namespace {
// Leaves the buffer untouched, because Produce has zeroed it before each call.
bool ZeroSectors(std::uint8_t*, int) {
    return true;
}
} // namespace

void TSAOCacheThread::Execute() {
    Log("Executing (Cache enabled)");
    FWriterStarted = false;
    FBuffer.assign(std::size_t(FPacketList->SlotSize()), 0);
    if (!FTracks.empty() && Prepare()) {
        for (const TTrackImageData& row : FTracks) {
            if (Stopping())
                break;
            FTrack = row;
            const QString n = QString::number(FTrackNumber);
            FStatus->SetTrackCaption("Buffering Track " + n);
            FDone = 0;
            if (FTrack.Pregap > 0) {
                Log("Processing Track " + n + " Pregap [" + QString::number(FTrack.Pregap) + " Sectors]");
                if (!Produce(FTrack.Pregap, ZeroSectors)) {
                    Log("Error processing track " + n + " pause");
                    FStatus->FReadFailed = true;
                    break;
                }
            }
            Log("Processing Track " + n + "  [" + FTrack.Mode + "]  [" + QString::number(FTrack.SectorCount) +
                " Sectors]");
            if (!ProduceTrack()) {
                Log("Error processing track " + n);
                FStatus->FReadFailed = true;
                break;
            }
            ++FTrackNumber;
        }
    }
    // The writer drains what is queued and then learns that nothing more will come.
    Finish(true);
}

bool TSAOCacheThread::Prepare() {
    FTrack = FTracks.front();
    TDiscInformation disc;
    if (!SetWriteParameters(2) || !ReadDiscInfo(disc))
        return false;
    FTrackNumber = disc.Raw[6];
    if (disc.DiscStatus != 0) {
        // A session-at-once burn writes a whole disc from its first address.
        FStatus->FReadFailed = true;
        Log("Error - the disc in the recorder is not blank");
        if (disc.DiscStatus == 1)
            Log("Track at Once (TAO) adds a session to this disc: choose it as the Recording Method");
        return false;
    }
    Log("Reading Next Track Info");
    TTrackInformation next;
    if (ReadTrackInformation(FDrive.HostAdapter, FDrive.Target, 255, next)) {
        FStatus->FReadFailed = true;
        Log("Error reading next track info");
        return false;
    }
    // A start reported as 0 is moved back by MSFOffset, so the first packets fall in the pregap,
    // at negative addresses. Another start is used as it stands.
    FNextLBA = next.TrackStartAddress == 0 ? -MSFOffset : next.TrackStartAddress;
    Log("Start LBA is " + QString::number(FNextLBA));
    Log("Sending Cue Sheet");
    TSCSIStatus status;
    if (SendCueSheet(FDrive.HostAdapter, FDrive.Target, FCueSheet.data(), status,
                     std::uint32_t(FCueSheet.size()))) {
        FStatus->FReadFailed = true;
        Log("Error sending cue sheet");
        Log(StatusText(status));
        return false;
    }
    return true;
}

bool TSAOCacheThread::ProduceTrack() {
    TTrackSource source;
    if (!source.Open(FTrack)) {
        Log("A critical error has occurred while trying to open " + FTrack.FileName);
        FStatus->FReadFailed = true;
        return false;
    }
    bool ok = Produce(FTrack.SectorCount, [&](std::uint8_t* data, int bytes) {
        if (ReadSource(source, data, bytes, FTrack.FileName))
            return true;
        FStatus->FReadFailed = true;
        return false;
    });
    // Produce also returns true when a stop cut it short, so ok alone does not mean the sectors
    // were all queued.
    if (ok && FTrack.Postgap > 0 && !Stopping()) {
        Log("Processing Track " + QString::number(FTrackNumber) + " Postgap [" +
            QString::number(FTrack.Postgap) + " Sectors]");
        ok = Produce(FTrack.Postgap, ZeroSectors);
    }
    return ok;
}

// False means an error: a sector size that is zero or larger than a slot, a failed Fill, or a
// failed queueing. A stop or a writer that has ended returns true, so Execute does not log it as a
// track error.
bool TSAOCacheThread::Produce(std::int64_t Sectors, const TFill& Fill) {
    // Packets carry whole sectors. A slot of 64000 bytes would hold 27 sectors of 2352 (63504
    // bytes), and 60 sectors would go out as 27, 27 and 6, the last one queued with left == 0.
    const int perPacket = FTrack.SectorSize > 0 ? FPacketList->SlotSize() / FTrack.SectorSize : 0;
    if (perPacket <= 0)
        return false;
    const std::int64_t partTotal = std::int64_t(FTrack.Pregap) + FTrack.SectorCount + FTrack.Postgap;
    std::int64_t left = Sectors;
    while (left > 0 && !Stopping()) {
        const int sectors = int(std::min<std::int64_t>(perPacket, left));
        const int bytes = sectors * FTrack.SectorSize;
        std::fill_n(FBuffer.begin(), bytes, 0);
        if (!Fill(FBuffer.data(), bytes))
            return false;
        left -= sectors;
        const TQueued queued =
            QueueSectors(FBuffer.data(), bytes, sectors, left == 0, partTotal, FStatus->FReadFailed);
        if (queued != TQueued::Pushed)
            return queued == TQueued::WriterEnded; // the writer's flags say why it ended
    }
    if (FDebug)
        Log("Sectors cached: " + QString::number(FDone));
    return true;
}

// Session at once shares the DAO writer, which is given the sector count of the whole layout and
// not of one track.
TThread* TSAOCacheThread::CreateWriter() {
    return NewDAOWriter(FTotalSectors);
}
