#pragma once
// Track verification's worker: checks every raw data sector of one layout track (sync,
// header, sub-header, EDC and both parity layers, by the sector codec) and logs each
// fault at its sector offset. Audio tracks and tracks without raw sectors to check are
// passed over as done.

#include "engine/cdtools/TrackWorker.h"
#include "engine/layout/WexcombeCETypes.h"

class TrackChecker : public TTrackWorker {
public:
    TrackChecker(const TTrackImageData& Track, std::uint64_t RunningTotal, std::int64_t TotalSectors,
                 int TrackNumber);

protected:
    void Execute() override;

private:
    // Checks the sectors of the track's file.
    void CheckSectors();

    const TTrackImageData FTrack;
    bool FCorrupt = false;
};
