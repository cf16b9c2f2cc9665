#pragma once
// The producer of one track of a track-at-once burn. It sets the write parameters where the
// track mode changes, asks the recorder where the track goes (its next writable address),
// reads the track's sectors (past an index 0 part held in the file, which the recorder's
// own pregap replaces), converts raw data sectors to the size the recorder takes for the
// mode, adds the postgap as zero sectors, and queues them in packets of 32 KB for its
// writer, TAO_Write. The burn dialog chains one pair per track over the same queue. Its
// lines begin "Thread1: ".
//
// Sizes the recorder takes: "Mode1" 2,048 bytes (the user data, from byte 16 of a raw
// sector), "Mode2" 2,332 (sub-header and data, from byte 16 of a raw sector, or the first
// 2,332 of a 2,336-byte one), audio 2,352.

#include "engine/burn/BurnProducer.h"

#include <cstdint>

// The bytes per sector a track-at-once write of Mode takes, and where in a source sector
// of SectorSize bytes they start.
int TAOTargetSize(const QString& Mode);
int TAOSkip(const QString& Mode, int SectorSize);

class TTAOCacheThread : public TBurnProducer {
public:
    // The sectors written by the burn before this track; its writer counts on from there.
    std::int64_t FTotalDone = 0;
    // The sectors of the whole burn, for the total bar.
    std::int64_t FDataSectors = 0;
    bool FWrite12 = false;
    // The last track of a burn with "Close Session" ticked.
    bool FCloseSession = false;

    void SetTrack(const TTrackImageData& Track) { FTrack = Track; }
    // The sectors this track writes.
    std::int64_t SectorsToWrite() const { return FSectorsToWrite; }

protected:
    void Execute() override;
    TThread* CreateWriter() override;

private:
    bool Prepare();
    bool ProduceTAOTrack();

    std::int64_t FSectorsToWrite = 0;
};
