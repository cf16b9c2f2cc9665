#pragma once
// Discs for the emulated drive's own tests: recordable discs in given states, and a drive's
// table of contents in the form `cd-info` lists one (see support/DiscImages.h).

#include "platform/emudrive/Disc.h"
#include "support/DiscImages.h"

#include <memory>
#include <vector>

class TEmulatedDrive;

// The same list from a drive: numbers, addresses and audio or data from READ TOC, the data
// mode from the first sector of each data track (READ CD).
std::vector<TListedTrack> TocTracks(TEmulatedDrive& drive);

// A recordable disc with a first session of one data track of `sectors` blocks, written
// (not closed), closed appendable, or closed for good.
std::unique_ptr<TDisc> MakeRecordedDisc(TDiscStatus status, int sectors = 1000);
