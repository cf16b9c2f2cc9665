#pragma once
// A pressed disc read from a CUE sheet and its files (platform/cue): the tracks of the disc
// the sheet describes, and whole sectors read in place from the files on demand, data
// sectors rebuilt from their user data (so cooked and raw images serve the same sectors),
// the gaps the sheet asks for generated. A sheet that cannot be a disc is refused with the
// reason, and no file is read in place of one it names.

#include "platform/cue/CueLayout.h"
#include "platform/emudrive/Ecma130.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct TImageTrack {
    int Number = 1;
    std::int32_t Pregap = 0; // index 00 (equal to Start when there is none)
    std::int32_t Start = 0;  // index 01
    std::int32_t End = 0;    // first LBA after the track
    std::uint8_t Control = 0;
    Ecma130::TSectorKind Kind = Ecma130::TSectorKind::Audio;
};

class TCueImage {
public:
    // Null with the reason ("SHEET, line N: REASON") when the sheet cannot be a disc.
    static std::unique_ptr<TCueImage> Open(const QString& cuePath, QString* error);
    ~TCueImage();
    TCueImage(const TCueImage&) = delete;
    TCueImage& operator=(const TCueImage&) = delete;

    const std::vector<TImageTrack>& Tracks() const { return FTracks; }
    std::int32_t LeadOut() const { return FDisc.LeadOut; }
    // The sheet, for its CD-Text, ISRC codes and catalog number.
    const TCueSheet& Sheet() const { return FSheet; }
    // The whole unscrambled sector at lba of a track; false outside the tracks or on a read
    // error. Safe to call from several threads.
    bool ReadSector(std::int32_t lba, std::uint8_t* sector) const;
    // Whole sectors [lba, lba + count); false when one of them cannot be read.
    bool ReadSectors(std::int32_t lba, int count, std::uint8_t* sectors) const;

private:
    TCueImage() = default;
    // The bytes of a run's sector at lba of part into buffer (zeros past the file's end).
    bool ReadRunSector(const TCueDiscPart& part, std::int32_t lba, std::uint8_t* buffer) const;

    TCueSheet FSheet;
    std::vector<TCueFileData> FFiles;
    std::vector<int> FHandles; // one read-only descriptor per file
    std::vector<TCueRun> FRuns;
    TCueDiscMap FDisc;
    std::vector<TImageTrack> FTracks;
};
