#pragma once
// A pressed disc read from a CUE sheet and its BIN through libcdio's image driver: the track
// layout as libcdio sees it, and whole sectors, data sectors rebuilt from their user data
// (so cooked and raw images serve the same sectors). Sectors are read on demand, never
// loaded as a whole.

#include "platform/emudrive/Ecma130.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct _CdIo;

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
    static std::unique_ptr<TCueImage> Open(const QString& cuePath, QString* error);
    ~TCueImage();

    const std::vector<TImageTrack>& Tracks() const { return FTracks; }
    std::int32_t LeadOut() const { return FLeadOut; }
    // The whole unscrambled sector at lba of a track; false outside the tracks or on a read error.
    bool ReadSector(std::int32_t lba, std::uint8_t* sector) const;

private:
    TCueImage() = default;
    _CdIo* FCdio = nullptr;
    mutable std::mutex FLock;
    std::vector<TImageTrack> FTracks;
    std::int32_t FLeadOut = 0;
};
