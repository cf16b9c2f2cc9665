#pragma once
// Layout rows for burn tests, each over a file of its own holding exactly its sectors.

#include "engine/layout/WexcombeCETypes.h"
#include "platform/emudrive/Disc.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Writes Data to Path and returns a row for it: one index 01 over every sector, ModeChanged
// set (the caller clears it where the mode stays the same).
TTrackImageData ImageTrack(const QString& Path, const QString& Mode, int SectorSize, const QByteArray& Data,
                           int Pregap = 0);
// Bytes that differ from sector to sector and from seed to seed.
QByteArray PatternBytes(qsizetype Size, int Seed);
// A headerless audio track of Sectors sectors whose file costs only its first and last ten:
// the rest is a hole, read as silence.
TTrackImageData LongAudioTrack(const QString& Path, std::int64_t Sectors, int Seed);
// Expects the disc's last tracks to be the layout's audio rows: each as long as its sectors and
// postgap, holding every sector of its file from its start.
void ExpectDiscHolds(const TDisc& Disc, const std::vector<TTrackImageData>& Layout);
// The layout of the burns that tests kill: two audio tracks after pregaps of 150 and 75
// blocks, their files made in Folder by the first call and only read by later ones (a
// process killed while it reads them leaves them whole).
std::vector<TTrackImageData> KillTestLayout(const QString& Folder);
