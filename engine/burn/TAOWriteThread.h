#pragma once
// The writer of one track of a track-at-once burn: it pops the track's packets and sends
// one WRITE(10) each (WRITE(12) when asked) until the track is written, hands its running
// total on to the next track, flushes the recorder's cache (which closes the track) and,
// after the last track of a clean real burn, closes the session. It stops after a pop when
// the burn was cancelled or the producer failed; then it stops the packet queue, so the
// producer never waits for room that will not come. Its lines begin "Thread2: ".

#include "engine/burn/Cache.h"
#include "engine/scsi/DriveData.h"
#include "engine/status/StatusCore.h"
#include "platform/runtime/Threads.h"

#include <cstdint>

class TAO_Write : public TThread {
public:
    TAO_Write();

    TDriveData FDrive;
    // The sectors of this track.
    std::int64_t FSectors = 0;
    // Sectors written by the burn so far; this track's follow on.
    std::int64_t FWritten = 0;
    // The sectors of the whole burn, for the total bar.
    std::int64_t FDataSectors = 0;
    // Debug: nothing is written and the drive is left alone.
    bool FDebug = false;
    bool FWrite12 = false;
    bool FTestWrite = false;
    bool FCloseSession = false;
    TStatusCore* FStatus;
    TPacketList* FPacketList;

protected:
    void Execute() override;

private:
    void Log(const QString& line) { FStatus->LogWriter(line); }
};
