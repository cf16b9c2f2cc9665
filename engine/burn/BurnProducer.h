#pragma once
// What the producers of every burn method share: the recorder and the burn's options, the
// packet queue they fill, and the writer they start. A producer queues its packets through
// Queue, which starts the writer when the queue is first full or a part (a pregap, a track,
// the lead-in...) has been queued whole; when it has queued everything, or stopped early,
// it waits in Finish for the writer to end. Its lines begin "Thread1: ".

#include "engine/burn/Cache.h"
#include "engine/layout/WexcombeCETypes.h"
#include "engine/scsi/DriveData.h"
#include "engine/status/StatusCore.h"
#include "platform/runtime/Threads.h"

#include <atomic>
#include <cstdint>

class TTrackSource;

class TBurnProducer : public TThread {
public:
    TBurnProducer();

    TDriveData FDrive;
    bool FDebug = false;
    bool FTestWrite = false;
    bool FMultiSession = false;
    QString FDiscType;
    TStatusCore* FStatus;
    TPacketList* FPacketList;

    bool WriterStarted() const { return FWriterStarted; }

protected:
    // The writer of this burn, its fields set; Queue sets its end handler and starts it.
    virtual TThread* CreateWriter() = 0;
    // The writer's end handler (GUI thread): logs its end and sets FWriterDone.
    virtual void WriterTerminated();

    // "Setting Write Parameters" for the method and the mode of FTrack (sent only with
    // Send) and "Reading Disc Info"; false after a failure's line, with FReadFailed set.
    bool SetWriteParameters(int BurningMode, bool Send = true);
    bool ReadDiscInfo(struct TDiscInformation& Disc);

    enum class TQueued { Pushed, WriterEnded, Failed };
    // The writer of session-at-once and raw burns for TotalSectors sectors.
    TThread* NewDAOWriter(std::int64_t TotalSectors) const;
    // Queues the packet, starting the writer first when the queue is full or LastOfPart.
    // A push that throws logs its line and sets FailFlag (Failed).
    TQueued Queue(const TPacket& Packet, bool LastOfPart, std::atomic<bool>& FailFlag);
    // Queues Sectors sectors of Bytes bytes at FNextLBA as a packet (see Queue), moves FNextLBA
    // and FDone on and shows the progress of a part of PartTotal sectors.
    TQueued QueueSectors(std::uint8_t* Data, int Bytes, int Sectors, bool LastOfPart, std::int64_t PartTotal,
                         std::atomic<bool>& FailFlag);
    // Cancelled, or the writer failed or ended (or stopped the queue).
    bool Stopping() const;
    // StopQueue: nothing more will come, so the writer drains the queue and ends (an early
    // exit always stops it). Then waits at idle priority for a started writer to end.
    void Finish(bool StopQueue);
    void Log(const QString& line) { FStatus->LogProducer(line); }
    // Reads the next bytes of a track's source and closes it once its last byte is read;
    // a failed read or close logs its line (false).
    bool ReadSource(TTrackSource& Source, std::uint8_t* Data, int Bytes, const QString& FileName);

    TTrackImageData FTrack;
    int FTrackNumber = 0;
    std::int32_t FNextLBA = 0;
    std::int64_t FDone = 0;
    bool FWriterStarted = false;
};
