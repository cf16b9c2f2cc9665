#pragma once
// Disc images for tests of the drives and of what reads them: an ISO 9660 file system (by
// genisoimage), generated audio, a CUE/BIN of a data track and audio, and what libcdio's
// tools read from such images.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ostream>
#include <vector>

// An ISO 9660 image of a few files, made by genisoimage in dir.
QByteArray MakeIso(const QString& dir);
// Audio samples that differ from sector to sector.
QByteArray MakeAudio(int sectors, int seed);

struct TMixedImage {
    QString Cue;
    QByteArray Iso;   // track 1, Mode 1 user data
    QByteArray Audio; // tracks 2 and 3 with track 2's pregap, from the end of track 1 on
    int DataSectors = 0;
};
// Track 1 Mode 1 (the ISO) and two audio tracks, the second with a 2-second INDEX 00, in one
// raw BIN; or, with xa, track 1 as Mode 2 form 1.
TMixedImage MakeMixedImage(const QString& dir, bool xa = false);

// A track as `cd-info` lists it.
struct TListedTrack {
    int Number = 0; // the lead-out as 170
    std::int32_t Lsn = 0;
    QString Type; // "audio", "data" (Mode 1), "XA" (Mode 2) or "leadout"
    bool operator==(const TListedTrack&) const = default;
};
void PrintTo(const TListedTrack& t, std::ostream* os);
// The tracks `cd-info --cue-file` lists.
std::vector<TListedTrack> CdInfoTracks(const QString& cuePath);
// The ISO 9660 volume id that `isoinfo -d` reads from the user data of a raw Mode 1 track
// of a BIN (2,352-byte sectors from `first` on, `count` of them); every one of those sectors
// must pass the reference checker, else the test fails and the id is empty.
QString IsoVolumeId(const QString& binPath, std::int32_t first, int count, const QString& workDir);
