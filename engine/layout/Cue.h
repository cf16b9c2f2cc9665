#pragma once
// CUE sheet import: a sheet becomes the TTrackImageData records of a CD layout, one track
// list per FILE line, each track with its byte range in its file, its sector count and its
// index lengths. The sheet is read as a disc is (platform/cue): the same files, tracks,
// indexes and sectors; the import adds what a drive never does, asking the user.
//
// A FILE whose file is not found is asked for; when none is given, an error box says so and
// that FILE's tracks are left out, the others imported. Whatever else keeps the sheet from
// being a disc (a malformed or unsupported line, a file that is not a regular file, a WAVE
// file that is not CD audio, a track lying past the end of its file) gives an error box
// naming the line and the reason, and imports nothing; so does a track that runs on from
// one file into the next, which a layout row cannot hold.

#include "engine/layout/WexcombeCETypes.h"
#include "platform/cue/CueSheet.h"

#include <vector>

using TCueTrackList = std::vector<TTrackImageData>;

// Reads the sheet into result (one track list per FILE, in sheet order; a FILE left out
// leaves its list empty). True when the import failed: the error was shown and result is
// empty.
bool ParseCueFile(const QString& cueFileName, std::vector<TCueTrackList>& result);
