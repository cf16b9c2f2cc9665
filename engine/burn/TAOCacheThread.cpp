#include "engine/burn/TAOCacheThread.h"

#include "engine/burn/TAOWriteThread.h"
#include "engine/burn/TrackSource.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"

#include <algorithm>
#include <vector>

int TAOTargetSize(const QString& Mode) {
    if (Mode == "Mode1")
        return Mode1SectorSize;
    if (Mode == "Mode2")
        return 2332;
    return RawSectorSize;
}

int TAOSkip(const QString& Mode, int SectorSize) {
    return SectorSize == RawSectorSize && (Mode == "Mode1" || Mode == "Mode2") ? 16 : 0;
}

void TTAOCacheThread::Execute() {
    Log("Executing");
    FStatus->FWriterDone = false;
    FWriterStarted = false;
    bool ok = Prepare();
    if (ok) {
        const QString n = QString::number(FTrackNumber);
        Log("Processing Track " + n + "  [" + FTrack.Mode + "]  [" + QString::number(FSectorsToWrite) +
            " Sectors]");
        ok = ProduceTAOTrack();
        if (!ok) {
            Log("Error processing track " + n);
            FStatus->FReadFailed = true;
        }
    }
    // A track queued whole leaves the queue to the next one: its writer ends by itself, and
    // stops the queue itself when it ends early. Whether that writer has already ended must
    // not count here: stopping the shared queue after a clean track would leave every later
    // track with nothing written, reported as a complete burn. A track cut short stops the
    // queue, so that a writer waiting for the rest is let go.
    Finish(!ok || FDone < FSectorsToWrite);
}

bool TTAOCacheThread::Prepare() {
    TDiscInformation disc;
    if (!ReadDiscInfo(disc))
        return false;
    FTrackNumber = disc.Raw[6];
    FStatus->SetTrackCaption("Buffering Track " + QString::number(FTrackNumber));
    if (FTrack.ModeChanged && !SetWriteParameters(3))
        return false;
    Log("Reading Next Track Info");
    TTrackInformation next;
    if (ReadTrackInformation(FDrive.HostAdapter, FDrive.Target, 255, next)) {
        FStatus->FReadFailed = true;
        Log("error reading next track info");
        return false;
    }
    FNextLBA = next.NextWritableAddress;
    Log("Start LBA is " + QString::number(FNextLBA));
    // An index 0 part held in the file is the track's pregap; the recorder writes its own.
    FSectorsToWrite = std::int64_t(FTrack.SectorCount) - FTrack.Index0Length() + FTrack.Postgap;
    if (FDebug && FTrack.Index0Length() > 0) {
        Log("Original Size in Sectors: " + QString::number(FTrack.SectorCount));
        Log("Adjusted Size in Sectors: " + QString::number(FSectorsToWrite));
    }
    return true;
}

bool TTAOCacheThread::ProduceTAOTrack() {
    const QString& name = FTrack.FileName;
    const int target = TAOTargetSize(FTrack.Mode), skip = TAOSkip(FTrack.Mode, FTrack.SectorSize);
    // The burn dialog refuses such a layout; a packet must never be read past its sectors.
    if (FTrack.SectorSize <= 0 || skip + target > FTrack.SectorSize) {
        Log("Error - " + FTrack.Mode + "/" + QString::number(FTrack.SectorSize) + " cannot be written as " +
            FTrack.Mode + "/" + QString::number(target));
        return false;
    }
    if (target < FTrack.SectorSize)
        Log("Converting from " + FTrack.Mode + "/" + QString::number(FTrack.SectorSize) + " to " +
            FTrack.Mode + "/" + QString::number(target) + " on the fly");
    TTrackSource source;
    if (!source.Open(FTrack, FTrack.Index0Length())) {
        Log("A critical error has occurred while trying to open " + name);
        return false;
    }
    // Whole source sectors per packet; converted, they never outgrow it.
    const int perPacket = FPacketList->SlotSize() / FTrack.SectorSize;
    const std::int64_t dataSectors = FTrack.SectorCount - FTrack.Index0Length();
    std::vector<std::uint8_t> read(std::size_t(perPacket) * std::size_t(FTrack.SectorSize));
    std::vector<std::uint8_t> packetData(std::size_t(perPacket) * std::size_t(target));
    FDone = 0;
    while (FDone < FSectorsToWrite && !Stopping()) {
        const int sectors = int(std::min<std::int64_t>(perPacket, FSectorsToWrite - FDone));
        // Sectors past the track's data are its postgap: zeros.
        const int fromFile = int(std::clamp<std::int64_t>(dataSectors - FDone, 0, sectors));
        std::fill(read.begin(), read.end(), 0);
        if (!ReadSource(source, read.data(), fromFile * FTrack.SectorSize, name))
            return false;
        for (int s = 0; s < sectors; ++s)
            std::copy_n(read.begin() + std::ptrdiff_t(s) * FTrack.SectorSize + skip, target,
                        packetData.begin() + std::ptrdiff_t(s) * target);
        const TQueued queued =
            QueueSectors(packetData.data(), sectors * target, sectors, FDone + sectors == FSectorsToWrite,
                         FSectorsToWrite, FStatus->FWriteFailed);
        if (queued != TQueued::Pushed)
            return queued == TQueued::WriterEnded; // the writer's flags say why it ended
    }
    return true;
}

TThread* TTAOCacheThread::CreateWriter() {
    auto* writer = new TAO_Write;
    writer->FDrive = FDrive;
    writer->FSectors = FSectorsToWrite;
    writer->FWritten = FTotalDone;
    writer->FDataSectors = FDataSectors;
    writer->FDebug = FDebug;
    writer->FWrite12 = FWrite12;
    writer->FTestWrite = FTestWrite;
    writer->FCloseSession = FCloseSession;
    writer->FStatus = FStatus;
    writer->FPacketList = FPacketList;
    return writer;
}
