#pragma once
// One track of a CD layout: where its sectors lie in which file, its mode, its CUE indexes
// and the gaps the burn generates around it. Byte offsets and sizes are 64-bit.

#include <QString>

#include <array>
#include <cstdint>

// One index of a track.
struct TTrackIndex {
    std::int32_t Number = 0; // index number (0 for a pregap held in the file)
    std::int32_t Start = 0;  // sectors from the previous index; 0 for the first
    std::int32_t Length = 0; // sectors of the index
    std::int64_t Offset = 0; // byte offset in the file; set for files added whole
};

constexpr int MaxTrackIndexes = 100;

struct TTrackImageData {
    std::uint8_t ModeChanged = 0; // 1 for the first track and where the mode changes
    QString FileName;             // the image or audio file holding the track
    QString FileType;             // type word of a CUE FILE line; empty for files added whole
    QString Mode;                 // "Audio", "Mode1" or "Mode2"
    std::int32_t TrackNumber = 0; // number of a CUE TRACK line; 0 for files added whole
    std::int32_t SectorSize = 0;  // bytes per sector in the file
    std::int64_t FileOffset = 0;  // byte offset of the track's first sector in the file
    std::int32_t SectorCount = 0; // sectors of the track in the file, index 0 part included
    std::int64_t DataSize = 0;    // bytes of track data
    std::int32_t IndexCount = 0;  // used entries of Indexes
    std::array<TTrackIndex, MaxTrackIndexes> Indexes{}; // in file order
    std::int32_t EndSector = 0;                         // end position of the track in sectors (CUE import)
    std::int64_t EndOffset = 0;                         // byte offset of the track's end in its file
    std::uint8_t HasIndex0 = 0; // the track's pregap is data in the file (CUE INDEX 00)
    std::int32_t Pregap = 0;    // pregap sectors the burn generates before the track
    std::int32_t Postgap = 0;   // postgap sectors (CUE POSTGAP)

    // Sectors of the index 0 part held in the file: 0 without INDEX 00.
    std::int32_t Index0Length() const { return HasIndex0 ? Indexes[0].Length : 0; }
};
