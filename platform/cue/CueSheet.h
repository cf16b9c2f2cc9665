#pragma once
// A CUE sheet as written: its FILE lines, its tracks with their modes, flags, ISRC codes,
// CD-Text and gaps, and every INDEX as a position in the FILE it follows. Keywords are read
// in any letter case; the text may be UTF-8 (with or without a byte order mark) or
// Windows-1252, with LF, CR LF or CR line ends. File names are kept as written: finding the
// files is CueLayout's work.
//
// Whatever cannot make a disc is refused with an ECueError that names the sheet, the line
// and the reason: a malformed or unsupported line, track numbers that do not follow each
// other or pass 99, indexes out of order, a track without INDEX 01, a FILE of a type other
// than BINARY or WAVE, a data track in a WAVE file. REM, CDTEXTFILE and unknown keywords are
// passed over.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

enum class TCueMode { Audio, Mode1, Mode2 };

// The CD-Text fields a sheet can give, for the disc or a track.
struct TCueText {
    QString Title, Performer, Songwriter, Composer, Arranger, Message, DiscId, Genre, UpcEan;
    bool Empty() const;
};

struct TCueIndex {
    int Number = 0;
    int File = 0;              // the FILE it lies in
    std::int32_t Position = 0; // frames from the start of that file
    int Line = 0;
};

struct TCueTrack {
    int Number = 0;
    int Line = 0; // its TRACK line
    TCueMode Mode = TCueMode::Audio;
    int SectorSize = 2352; // bytes of each of its sectors in its file
    bool CopyPermitted = false, PreEmphasis = false, FourChannels = false; // FLAGS DCP, PRE, 4CH
    QString Isrc;
    TCueText Text;
    std::int32_t Pregap = 0, Postgap = 0; // frames the disc adds before and after (PREGAP, POSTGAP)
    std::vector<TCueIndex> Indexes;       // in sheet order: INDEX 00 (if any), INDEX 01, ...

    // "Audio", "Mode1" or "Mode2", as the CD layout names modes.
    QString ModeName() const;
    // The Q sub-channel control nibble of the track.
    std::uint8_t Control() const;
};

struct TCueFile {
    QString Name; // as written, without its quotes
    QString Type; // "BINARY" or "WAVE"
    int Line = 0;
};

struct TCueSheet {
    QString Path; // the sheet's own file, for messages and to find its files
    QString Catalog;
    TCueText Text; // the disc's
    std::vector<TCueFile> Files;
    std::vector<TCueTrack> Tracks; // at least one, numbered one after the other
};

// Why a sheet cannot be a disc: "SHEET, line N: REASON" (without a line for the sheet as a
// whole).
class ECueError : public std::runtime_error {
public:
    ECueError(const QString& sheet, int line, const QString& reason);
    QString Sheet, Reason;
    int Line;
    QString Text() const { return QString::fromStdString(what()); }
};

// Parses the text of the sheet at sheetPath. Throws ECueError.
TCueSheet ParseCueSheet(const QString& text, const QString& sheetPath);
// Reads and parses the sheet file. Throws ECueError, also when the file cannot be read.
TCueSheet ReadCueSheet(const QString& sheetPath);

// Frames of a time "mm:ss:ff" (m × 4,500 + s × 75 + f); -1 when it is not such a time.
std::int32_t CueTimeToFrames(const QString& time);
