#pragma once
// CUE sheets as other programs write them, written by hand over files made by outside tools
// (sox's noise as BIN images and WAVE files, genisoimage's ISO image for a data track): a
// BIN named otherwise than its sheet, lower-case keywords with CR LF and a byte order mark,
// one BIN or one WAVE file per track, an INDEX 00 held in the file before, PREGAP and
// POSTGAP, a mixed-mode disc, 99 tracks, a track of one sector, CD-Text, FLAGS, ISRC,
// CATALOG and REM lines. Each comes with the same disc as one BIN of 2,352-byte sectors under
// a sheet named like it, also written by hand (the gaps a sheet asks for are zero sectors
// there), and with what `cd-info` reads from that one: the oracle of the disc's table of
// contents and CD-Text, and the bytes every road of reading must give.
//
// And sheets that are no disc, each with the words its refusal must hold.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

// A track as `cd-info --cue-file` lists it.
struct TCdInfoTrack {
    int Number = 0;
    std::int32_t Lsn = 0;
    bool Audio = true;
    bool Copy = false, PreEmphasis = false;
};

struct TCdInfoDisc {
    std::vector<TCdInfoTrack> Tracks;
    std::int32_t LeadOut = 0;
    // CD-Text titles and performers: 0 the disc, k track k.
    std::map<int, QString> Titles, Performers;
};

// What cd-info reads from a sheet of one BIN named like it.
TCdInfoDisc CdInfoDisc(const QString& cue);

// Where a layout row of a sheet's track lies in the equivalent BIN (its sectors in its file,
// from its first index on).
struct TSheetRow {
    std::int32_t Lba = 0, Frames = 0;
};

struct TSheetCase {
    QString Name;
    QString Cue;                 // the sheet as written
    bool Importable = true;      // false: a track runs on from one file into the next
    QString Equivalent;          // the same disc, one BIN (named like it)
    QByteArray Disc;             // that BIN: every sector from LBA 0 to the lead-out
    std::vector<TSheetRow> Rows; // one for each track
    TCdInfoDisc Toc;             // cd-info's reading of the equivalent
    QStringList Isrc;            // ISRC of each track ("" for none)
    QByteArray Slice(std::int32_t lba, std::int32_t frames) const;
};

// The user data of raw Mode 1 sectors.
QByteArray UserData(const QByteArray& sectors);
// The outside tools the table needs.
bool HaveSheetTools();
// The table, made in dir.
std::vector<TSheetCase> MakeSheetTable(const QString& dir);

struct TRefusedSheet {
    QString Name, Cue;
    int Line = 0;   // the line the refusal names
    QString Reason; // the start of its reason
};
// Sheets no disc can be read from, made in dir (with a BIN named after each one beside it,
// which must not be read in place of what the sheet names).
std::vector<TRefusedSheet> MakeRefusedSheets(const QString& dir);
