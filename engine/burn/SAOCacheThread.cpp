#include "engine/burn/SAOCacheThread.h"

#include "engine/burn/DAOWriteThread.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "platform/runtime/Clock.h"

#include <QFile>
#include <algorithm>
#include <memory>

namespace {
bool ZeroSectors(std::uint8_t*, int) {
    return true;
}
} // namespace

TSAOCacheThread::TSAOCacheThread() : FStatus(StatusForm), FPacketList(PacketList) {}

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
    FPacketList->Stop();
    SetPriority(tpIdle);
    if (FWriterStarted)
        while (!FStatus->FWriterDone)
            Sleep(10);
}

bool TSAOCacheThread::Prepare() {
    Log("Setting Write Parameters");
    if (setwriteparams(FDrive, 2, FTracks.front().Mode, FDiscType, FTestWrite, FMultiSession)) {
        FStatus->FReadFailed = true;
        Log("Error setting write parameters");
        return false;
    }
    Log("Reading Disc Info");
    TDiscInformation disc;
    if (ReadDiscInformation(FDrive.HostAdapter, FDrive.Target, disc)) {
        FStatus->FReadFailed = true;
        Log("Error reading Disc Info");
        return false;
    }
    FTrackNumber = disc.Raw[6];
    if (disc.DiscStatus != 0) {
        // A session-at-once burn writes a whole disc from its first address.
        FStatus->FReadFailed = true;
        Log("Error - the disc in the recorder is not blank");
        return false;
    }
    Log("Reading Next Track Info");
    TTrackInformation next;
    if (ReadTrackInformation(FDrive.HostAdapter, FDrive.Target, 255, next)) {
        FStatus->FReadFailed = true;
        Log("Error reading next track info");
        return false;
    }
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
    const QString& name = FTrack.FileName;
    // Only the track's data is read: a WAV's trailing chunks or the rest of an image
    // never end up in the last sector, which is filled with zeros instead.
    std::int64_t left =
        FTrack.DataSize > 0 ? FTrack.DataSize : std::int64_t(FTrack.SectorCount) * FTrack.SectorSize;
    auto take = [&left](int bytes) {
        const int n = int(std::min<std::int64_t>(bytes, left));
        left -= n;
        return n;
    };
    auto readFailed = [&] {
        Log("A critical error has occurred while reading " + name);
        FStatus->FReadFailed = true;
        return false;
    };
    auto openFailed = [&] {
        Log("A critical error has occurred while trying to open " + name);
        FStatus->FReadFailed = true;
        return false;
    };
    bool ok;
    if (name.endsWith(".mp3", Qt::CaseInsensitive)) {
        auto mp3 = std::make_unique<TGetMP3DecodedData>(name);
        if (!mp3->Opened())
            return openFailed();
        ok = Produce(FTrack.SectorCount, [&](std::uint8_t* data, int bytes) {
            return mp3->Read(data, take(bytes)) || readFailed();
        });
    } else {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(FTrack.FileOffset))
            return openFailed();
        ok = Produce(FTrack.SectorCount, [&](std::uint8_t* data, int bytes) {
            const int n = take(bytes);
            return file.read(reinterpret_cast<char*>(data), n) == n || readFailed();
        });
    }
    if (ok && FTrack.Postgap > 0 && !Stopping()) {
        Log("Processing Track " + QString::number(FTrackNumber) + " Postgap [" +
            QString::number(FTrack.Postgap) + " Sectors]");
        ok = Produce(FTrack.Postgap, ZeroSectors);
    }
    return ok;
}

bool TSAOCacheThread::Produce(std::int64_t Sectors, const TFill& Fill) {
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
        TPacket packet{FBuffer.data(), bytes, sectors, FNextLBA};
        FNextLBA += sectors;
        FDone += sectors;
        left -= sectors;
        if (!FWriterStarted && (FPacketList->Count() >= FPacketList->SlotCount() || left == 0))
            StartWriter();
        bool pushed = false;
        try {
            pushed = FPacketList->Push(packet);
        } catch (...) {
            Log("A critical error has occurred while trying to snap the cache");
            FStatus->FReadFailed = true;
            return false;
        }
        if (!pushed)
            return true; // the writer has ended; its flags say why
        FStatus->SetTrackBar(int(RoundDivHalfEven(FDone * 100, partTotal)));
        FStatus->SetBufferBar(FPacketList->FillPercent());
    }
    if (FDebug)
        Log("Sectors cached: " + QString::number(FDone));
    return true;
}

bool TSAOCacheThread::Stopping() const {
    return FStatus->FCancelled || FStatus->FWriteFailed || FStatus->FWriterDone;
}

void TSAOCacheThread::StartWriter() {
    auto* writer = new DAO_Write;
    writer->FDrive = FDrive;
    writer->FTotalSectors = FTotalSectors;
    writer->FDebug = FDebug;
    writer->FTestWrite = FTestWrite;
    writer->FStatus = FStatus;
    writer->FPacketList = FPacketList;
    writer->FreeOnTerminate = true;
    writer->OnTerminate = [this](TThread*) { WriterTerminated(); };
    FWriterStarted = true;
    writer->Start();
}

void TSAOCacheThread::WriterTerminated() {
    Log("Thread 2 has terminated");
    FStatus->FWriterDone = true;
}
