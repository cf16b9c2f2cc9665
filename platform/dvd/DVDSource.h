#pragma once
// Where a DVD-Video volume is: a VIDEO_TS folder (or the folder above it), the
// VIDEO_TS.IFO file in one, an image, or a drive; and what its manager file says.

#include "platform/dvd/DVDNavigator.h"
#include "platform/dvd/DVDPacks.h"

#include <array>
#include <vector>

struct TDVDSource {
    QString Path;        // what libdvdread opens
    bool Device = false; // a drive, polled for ejection
};

// The default drive: dev/dvd, else the first dev/sr*; empty when there is none.
QString DefaultDVDDrive(const QString& devDir = QStringLiteral("/dev"));

// Turns a location into what libdvdread opens. A VIDEO_TS.IFO path names its folder (the
// library takes a file for an image); an empty location is the default drive. Fills
// status.VolumeInvalid for a location that does not exist and status.VolumeUnknown when
// there is no location and no drive.
TDVDSource ResolveDVDLocation(const QString& location, const QString& devDir, TDVDRenderStatus& status);

// Reads the video manager of the volume at path: false when it is no DVD-Video.
bool ReadDVDVolume(const QString& path, TDVDVolumeInfo& info, QString& label);

// The audio of the title set that holds a title, as its information file tells it: the kind
// of each logical audio stream, and for each of its program chains (the first at 0) the
// number each logical stream is carried under in the packs (-1 where the chain has none).
// Two streams of different kinds may share a number (AC-3 0 and MPEG audio 0).
struct TDVDTitleSetAudio {
    std::vector<TDVDStreamKind> Kinds;
    std::vector<std::array<int, 8>> Numbers;
};
// False when the title (1 and up) or its title set cannot be read.
bool ReadDVDTitleAudio(const QString& path, int title, TDVDTitleSetAudio& audio);
