#pragma once
// The writer of session-at-once and raw disc-at-once burns: it pops the producer's packets
// and sends one WRITE(10) each until the announced total is written, then flushes the
// recorder's cache. It stops after a pop when the burn was cancelled or the producer
// failed. Whatever ends it, it stops the packet queue, so a producer waiting for room
// never waits for ever. Its lines begin "Thread2: ".

#include "engine/burn/Cache.h"
#include "engine/scsi/DriveData.h"
#include "engine/status/StatusCore.h"
#include "platform/runtime/Threads.h"

#include <cstdint>

// A writer's last step: "Synchronizing Cache" and SYNCHRONIZE CACHE. A failure logs its
// lines and sets FWriteFailed (an unflushed disc is not complete); false then.
bool FlushWriterCache(const TDriveData& Drive, TStatusCore& Status);

class DAO_Write : public TThread {
public:
    DAO_Write();

    TDriveData FDrive;
    std::int64_t FTotalSectors = 0;
    // Debug: nothing is written and the cache is not flushed.
    bool FDebug = false;
    bool FTestWrite = false;
    TStatusCore* FStatus;
    TPacketList* FPacketList;

    std::int64_t Written() const { return FWritten; }

protected:
    void Execute() override;

private:
    void Log(const QString& line) { FStatus->LogWriter(line); }
    std::int64_t FWritten = 0;
};
