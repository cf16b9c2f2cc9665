#pragma once
// The player's rules that need no window: where the skip-back button lands, and the
// captions of the "MP3 TrackINF" menu for a track's first frame header.

#include "audio/mpeg/AudioInfo.h"

#include <QStringList>
#include <cstdint>

// Nothing at 10 ms or less; otherwise back 2,000 above 2,010, then 950 above 1,000, 450
// above 500, 95 above 100, each on what the step before left, and 10 more above 30.
std::int64_t SkipBackTarget(std::int64_t position);

// The object names of the menu's 15 items, in menu order.
QStringList TrackInfoNames();
// The items' captions for the header of info; path names the file.
QStringList TrackInfoCaptions(const TAudioInfo& info, const QString& path);
// The captions when nothing plays.
QStringList TrackInfoResetCaptions();
