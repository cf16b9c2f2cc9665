#pragma once
// CUE sheet import: a sheet becomes the TTrackImageData records of a CD layout, one track
// list per FILE line, each track with its byte range in its file, its sector count and its
// index lengths.
//
// File names are kept as written: looked up relative to the sheet's folder (backslashes
// taken as separators), then by their file part in the sheet's folder, then without regard
// to case; when nothing matches, the user is asked for the file. A FILE of type WAVE takes
// its tracks from the payload of the WAV's "data" chunk; MP3 files are refused.
//
// Every field is checked. A sheet that cannot be read, or that holds a malformed or
// unsupported line, a track without INDEX 01, more than 100 indexes, a track with no
// sectors or one lying past the end of its file, gives an error box and imports nothing.
// A FILE segment whose image is not found (and not chosen) gives an error box and is
// skipped; the other segments are imported.

#include "engine/layout/WexcombeCETypes.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

// A sheet's content that cannot be imported; the text says what and where.
class ECueError : public std::runtime_error {
public:
    explicit ECueError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

using TCueTrackList = std::vector<TTrackImageData>;

// Reads the sheet into result (one track list per FILE segment, in sheet order; a skipped
// segment leaves its list empty). True when the import failed: the error was shown and
// result is empty.
bool ParseCueFile(const QString& cueFileName, std::vector<TCueTrackList>& result);

// Parses one FILE segment (its FILE line first) of a sheet in cueFolder into tracks. True
// when its image file was not found (an error box was shown; no tracks). Throws ECueError.
bool ParseCueSegment(const QStringList& segment, const QString& cueFolder, TCueTrackList& tracks);

// Frames of a time "mm:ss:ff" (m × 4,500 + s × 75 + f); throws ECueError when malformed.
std::int32_t CueTimeToFrames(const QString& time);
