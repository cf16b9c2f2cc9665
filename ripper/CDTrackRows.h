#pragma once
// What the ripper's window shows of a disc, worked out without the window: the time texts,
// one row per track of the table of contents for the owner-drawn list and for the tree,
// the disc title, and which commands the drive's state allows.

#include "platform/cdda/MMCDDA.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// Hours (no leading zero), minutes and seconds (two digits each) of a packed MSF value,
// and with WithFrames a dot and the frames (two digits): 4:23.12 gives "0:04:23.12".
QString FramesToTimeText(std::uint32_t MSF, bool WithFrames);

using TISRCCodes = std::array<QString, 100>;

// Everything a row draws on. CD-Text entry k belongs to track k (0 is the disc); CDDB
// title k names the k-th audio track, so a disc that starts with a data track keeps its
// titles in place.
struct TTrackRowSources {
    const TCddaTrackList* Toc = nullptr;
    const TCddaTextBlock* Text = nullptr; // null without CD-Text
    QStringList CddbTitles;
    QString CddbDiscTitle;
    const TISRCCodes* ISRCCodes = nullptr;
};

struct TTrackRow {
    QString ListText;      // the tab-separated row of the owner-drawn list
    QString TreeText;      // the tree row's main text
    QStringList TreeCells; // number, start, length, size, copy
    QString Isrc;          // the ISRC code, "---" when none is known
    bool Audio = false;
};

std::vector<TTrackRow> BuildTrackRows(const TTrackRowSources& sources);
// The CDDB disc title when CDDB gave track titles, else the CD-Text disc title, else empty.
QString DiscTitleText(const TTrackRowSources& sources);

// The commands the drive poll enables for a status (0 not ready, 1 stopped, 2 playing,
// 3 seeking, 4 paused, 5 door open).
struct TDriveCommands {
    bool ReadISRC = false, Copy = false, Play = false, Stop = false, Prev = false, Next = false,
         Eject = false;
};
TDriveCommands DriveCommands(int status);
