#pragma once
// Where a CUE sheet's sectors lie: its files found without asking anyone, each track's runs
// of sectors in its files, and the disc the sheet describes.
//
// A FILE name is taken as written (backslashes as separators), relative to the sheet's
// folder unless absolute, then by its file part in the sheet's folder, then in both ways
// without regard to case. Only a regular file is read: a name that leads to a folder, a
// device or a pipe is refused, and so is one that leads nowhere; nothing else is read in
// its place. A WAVE file must hold CD audio (44,100 Hz 16-bit stereo PCM); its tracks lie in
// its "data" chunk.
//
// A file holds its tracks one after the other from their first index on, each sector of the
// size of the track it belongs to: a file's sectors before the first index in it belong to
// the track that goes on from the file before (or, in the first file, lie before the first
// track), and the sectors after a track's first index, up to the next track's first index or
// the end of the file, are that track's. The last run of a file ends with the file, its
// sector count rounded to the nearest whole sector (ties to even), the missing bytes of a
// partial sector being zeros. The disc is the files' sectors one after the other, with the
// PREGAP of each track before its first index and its POSTGAP after its last sector; the
// standard pregap of the first track (150 sectors) lies before the disc's first sector, so
// that only a longer PREGAP adds sectors there.

#include "platform/cue/CueSheet.h"

#include <QString>

#include <cstdint>
#include <vector>

// Where a FILE's sectors lie.
struct TCueFileData {
    QString Path;
    std::int64_t Offset = 0; // the start of its sectors (a WAVE's "data" payload)
    std::int64_t Size = -1;  // bytes of sectors; -1 when the file is not there
};

// The file a FILE line names, or empty when there is none of that name. Throws ECueError
// when the name leads to something other than a regular file.
QString FindCueFile(const TCueSheet& sheet, const TCueFile& file);
// Where the sectors of the file at path (found for that FILE line) lie. Throws ECueError when
// it is not a regular file, cannot be read, or is a WAVE file without a "data" chunk or of a
// format other than CD audio.
TCueFileData OpenCueFile(const TCueSheet& sheet, const TCueFile& file, const QString& path);
// Every FILE found and opened; a FILE that is not found is refused.
std::vector<TCueFileData> OpenCueFiles(const TCueSheet& sheet);

// A run of one track's sectors in one file.
struct TCueRun {
    int Track = 0;     // the track's place in the sheet's track list
    bool Lead = false; // sectors before the first track's first index
    int File = 0;
    std::int32_t First = 0;  // position in its file, in frames
    std::int32_t Frames = 0; // sectors of the run
    std::int64_t Offset = 0; // byte offset of its first sector in the file
    std::int64_t Bytes = 0;  // bytes of the run in the file (less than Frames whole sectors when the
                             // file ends within its last sector)
};

// The runs of every file whose Size is known, in disc order. Throws ECueError when an index
// lies past the end of its file or a track holds no sector.
std::vector<TCueRun> CueRuns(const TCueSheet& sheet, const std::vector<TCueFileData>& files);

// One track on the disc (LBAs).
struct TCueDiscTrack {
    std::int32_t Pregap = 0; // index 00, or Start when the track has no pregap
    std::int32_t Start = 0;  // index 01
    std::int32_t End = 0;    // the first sector after the track (and its postgap)
};

// A stretch of the disc: a run of a file, or sectors the disc adds (Run < 0).
struct TCueDiscPart {
    std::int32_t Lba = 0, Frames = 0;
    int Track = 0;
    int Run = -1;
};

struct TCueDiscMap {
    std::vector<TCueDiscTrack> Tracks; // one for each track of the sheet
    std::vector<TCueDiscPart> Parts;   // in LBA order, from LBA 0 to the lead-out
    std::int32_t LeadOut = 0;
    // The part holding lba; null outside [0, LeadOut).
    const TCueDiscPart* PartAt(std::int32_t lba) const;
};

// The disc of a sheet whose files are all known. Throws ECueError when it runs past the end
// of the last address a disc can have (99:59:74).
TCueDiscMap LayOutCueDisc(const TCueSheet& sheet, const std::vector<TCueRun>& runs);
