#pragma once
// Recorded CD-Rs for the emulated drive, built through the disc's own API: sessions of
// tracks of any kind, CONTROL and length, each track after a 150-block pregap; sessions
// follow each other as a recorder lays them out (lead-out, then the next lead-in); the
// disc is left appendable or complete. Tests may put sectors of their own in place of the
// generated ones, or leave a sector unrecorded (a read of it fails).

#include "platform/emudrive/Disc.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct TRecordedTrack {
    std::uint8_t Control = 0;
    Ecma130::TSectorKind Kind = Ecma130::TSectorKind::Audio;
    int Sectors = 300;
    // Whole 2,352-byte sectors by their offset in the track (0 is the first block after
    // the pregap); an empty one is left unrecorded.
    std::map<int, QByteArray> Crafted;
};

struct TRecordedSession {
    std::vector<TRecordedTrack> Tracks;
    std::uint8_t DiscType = 0x00; // 0x00 CD-DA or CD-ROM, 0x10 CD-I, 0x20 CD-ROM XA
};

// Generated sectors: audio carries FrameIndexAudio (see CueDisc), data tracks zero user data.
std::unique_ptr<TDisc> MakeRecordedDisc(const std::vector<TRecordedSession>& sessions, bool appendable,
                                        TMedium medium = TMedium::CdR80);

TRecordedTrack RecordedAudio(int sectors, std::uint8_t control = 0);
TRecordedTrack RecordedData(int sectors, Ecma130::TSectorKind kind = Ecma130::TSectorKind::Mode1,
                            std::uint8_t control = 4);
