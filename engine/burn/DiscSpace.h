#pragma once
// Whether a layout fits on the disc in a recorder, asked before anything is written: a
// burn that runs out of disc is stopped by the recorder only at its end, and on a real
// drive that is a lost disc. The recorder is only read (READ DISC INFORMATION and, on an
// appendable disc, READ TRACK INFORMATION of the invisible track).
//
// Sizes are counted from the first block of the session, which is the first track's
// pregap: on a blank disc that is 00:00:00, so both sizes read as playing times.

#include "engine/layout/WexcombeCETypes.h"
#include "engine/scsi/DriveData.h"

#include <QString>
#include <cstdint>
#include <vector>

// Blocks a recorder puts between two tracks written track-at-once: run-out (2), link (1),
// run-in (4) and the next track's pregap (150), which it writes itself.
constexpr int TAOTrackGap = 157;
// The pregap before the first track of a session.
constexpr int SessionPregap = 150;

// The blocks a layout takes from its session's first block to its lead-out. Session-at-once
// and raw disc-at-once write every row's pregap, sectors and postgap. Track-at-once writes
// each row's sectors (less an index 0 part held in its file, as the recorder makes the
// pregap) and postgap, after the session's pregap and with TAOTrackGap blocks before every
// later track.
std::int64_t LayoutDiscSectors(const std::vector<TTrackImageData>& Tracks, bool TrackAtOnce);

// The blocks the disc in Drive still takes, counted as above: a blank disc up to its last
// possible lead-out start, an appendable one the free blocks of its invisible track. -1
// when the recorder cannot tell (no answer, a closed disc): the burn then meets the
// recorder's own refusal, before it writes.
std::int64_t DiscRoom(const TDriveData& Drive);

// False, with Error set to the text to show, when the disc in Drive cannot take Sectors
// blocks (from LayoutDiscSectors, or a data track's sectors plus SessionPregap), or takes
// no write at all because a burn that did not end left it unfinished.
bool CheckDiscSpace(const TDriveData& Drive, std::int64_t Sectors, QString& Error);
