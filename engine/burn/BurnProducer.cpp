/*
 * Feeds a burn's sectors to a writer thread through a shared packet list. ReadSource fills a
 * buffer, QueueSectors wraps sectors in a packet and advances the position, and Queue pushes the
 * packet. News comes back through the flags of FStatus, which Stopping gathers into one answer.
 * FWriterDone joins the two ends: WriterTerminated sets it and Finish waits on it.
 */
#include "engine/burn/BurnProducer.h"

#include "engine/burn/DAOWriteThread.h"
#include "engine/burn/TrackSource.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"

#include <algorithm>

TBurnProducer::TBurnProducer() : FStatus(StatusForm), FPacketList(PacketList) {}

TThread* TBurnProducer::NewDAOWriter(std::int64_t TotalSectors) const {
    auto* writer = new DAO_Write;
    writer->FDrive = FDrive;
    writer->FTotalSectors = TotalSectors;
    writer->FDebug = FDebug;
    writer->FTestWrite = FTestWrite;
    writer->FStatus = FStatus;
    writer->FPacketList = FPacketList;
    return writer;
}

TBurnProducer::TQueued TBurnProducer::Queue(const TPacket& Packet, bool LastOfPart,
                                            std::atomic<bool>& FailFlag) {
    // A part smaller than the queue never fills it, so its last packet starts the writer too. The
    // start comes before the push because a full queue gets room only from a writer.
    if (!FWriterStarted && (FPacketList->Count() >= FPacketList->SlotCount() || LastOfPart)) {
        TThread* writer = CreateWriter();
        writer->FreeOnTerminate = true;
        // The handler captures this, so the producer must still exist when the writer ends. It is
        // set before Start so that even a writer that ends at once is noticed.
        writer->OnTerminate = [this](TThread*) { WriterTerminated(); };
        FWriterStarted = true;
        writer->Start();
    }
    try {
        return FPacketList->Push(Packet) ? TQueued::Pushed : TQueued::WriterEnded;
    } catch (...) {
        Log("A critical error has occurred while trying to snap the cache");
        FailFlag = true;
        return TQueued::Failed;
    }
}

void TBurnProducer::WriterTerminated() {
    Log("Thread 2 has terminated");
    FStatus->FWriterDone = true;
    // The flag is stored before the notification, because a waiter returns only once it sees a
    // value other than false.
    FStatus->FWriterDone.notify_all();
}

bool TBurnProducer::SetWriteParameters(int BurningMode, bool Send) {
    Log("Setting Write Parameters");
    // A true result means failure. With Send false, only the log line is written and the call
    // succeeds.
    if (Send && setwriteparams(FDrive, BurningMode, FTrack.Mode, FDiscType, FTestWrite, FMultiSession)) {
        FStatus->FReadFailed = true;
        Log("Error setting write parameters");
        return false;
    }
    return true;
}

bool TBurnProducer::ReadDiscInfo(TDiscInformation& Disc) {
    Log("Reading Disc Info");
    if (ReadDiscInformation(FDrive.HostAdapter, FDrive.Target, Disc)) {
        FStatus->FReadFailed = true;
        Log("Error reading Disc Info");
        return false;
    }
    return true;
}

TBurnProducer::TQueued TBurnProducer::QueueSectors(std::uint8_t* Data, int Bytes, int Sectors,
                                                   bool LastOfPart, std::int64_t PartTotal,
                                                   std::atomic<bool>& FailFlag) {
    const TPacket packet{Data, Bytes, Sectors, FNextLBA};
    // The packet has already taken the address of its first sector: 20 sectors at 100 leave
    // FNextLBA at 120. Both counters move even when the push then fails.
    FNextLBA += Sectors;
    FDone += Sectors;
    const TQueued queued = Queue(packet, LastOfPart, FailFlag);
    if (queued == TQueued::Pushed) {
        // The lower bound of 1 avoids a division by zero for an empty part; FDone 50 with
        // PartTotal 200 shows 25.
        FStatus->SetBars(int(RoundDivHalfEven(FDone * 100, std::max<std::int64_t>(PartTotal, 1))), {},
                         FPacketList->FillPercent());
    }
    return queued;
}

bool TBurnProducer::Stopping() const {
    return FStatus->FCancelled || FStatus->FWriteFailed || FStatus->FWriterDone || FPacketList->Stopped();
}

// The queue is stopped before the wait, since a writer still expecting packets would not end. If
// no writer was started, nothing would set FWriterDone, so the wait is skipped.
void TBurnProducer::Finish(bool StopQueue) {
    if (StopQueue)
        FPacketList->Stop();
    SetPriority(tpIdle);
    // A blocking wait, not a poll in sleeps: it costs nothing while the writer streams, and
    // it leaves the runtime's clock (which times the recorder's buffer) alone.
    if (FWriterStarted)
        FStatus->FWriterDone.wait(false);
}

bool TBurnProducer::ReadSource(TTrackSource& Source, std::uint8_t* Data, int Bytes, const QString& FileName) {
    if (!Source.Read(Data, Bytes)) {
        Log("A critical error has occurred while reading " + FileName);
        return false;
    }
    // Closed before the last packet is queued, so that a failure here stops the writer
    // before it could finish the disc.
    if (Source.Exhausted() && !Source.Close()) {
        Log("A critical error has occurred while freeing " + FileName);
        return false;
    }
    return true;
}
