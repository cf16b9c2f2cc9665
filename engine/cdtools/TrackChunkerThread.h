#pragma once
// Track extraction's worker: copies one layout track out of its source into a file of its
// own in the destination folder. Data tracks come from their image, raw sectors kept or
// cooked to their user data; audio tracks as the burn reads them (a WAV's payload, an
// MP3's decoded audio), saved as ".wav" or headerless ".pcm".

#include "engine/cdtools/TrackWorker.h"
#include "engine/layout/WexcombeCETypes.h"

class TrackChunker : public TTrackWorker {
public:
    TrackChunker(const TTrackImageData& Track, std::uint64_t RunningTotal, std::int64_t TotalSectors,
                 const QString& Folder, bool CookMode2, bool CookMode1, bool AudioAsWav, int TrackNumber);

    // Bytes per sector of the saved file: 2,352 when raw data sectors are kept, else the
    // mode's file sector size.
    int OutputSectorSize() const;
    // Folder + the source's name up to its first "." + " T01 Mode1 2048.iso" and the like.
    QString OutputName() const;

protected:
    void Execute() override;

private:
    bool KeepRaw() const;

    const TTrackImageData FTrack;
    const QString FFolder;
    const bool FCookMode2, FCookMode1, FAudioAsWav;
};
