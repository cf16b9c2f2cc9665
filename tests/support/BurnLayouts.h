#pragma once
// Layout rows for burn tests, each over a file of its own holding exactly its sectors.

#include "engine/layout/WexcombeCETypes.h"

#include <QByteArray>
#include <QString>

// Writes Data to Path and returns a row for it: one index 01 over every sector, ModeChanged
// set (the caller clears it where the mode stays the same).
TTrackImageData ImageTrack(const QString& Path, const QString& Mode, int SectorSize, const QByteArray& Data,
                           int Pregap = 0);
// Bytes that differ from sector to sector and from seed to seed.
QByteArray PatternBytes(qsizetype Size, int Seed);
