/*
 * Turns a CUE sheet into layout rows. ParseCueFile checks that the sheet opens and calls Import,
 * which finds a file for each FILE line, has CueRuns work out the sector runs and lets TrackRecord
 * make a row from a track's single run. The list of files stays parallel to sheet.Files, with a
 * negative Size marking a file that was not given, so the same index serves both. An ECueError
 * from any of these steps ends in ParseCueFile as one error box.
 */
#include "engine/layout/Cue.h"

#include "platform/cue/CueLayout.h"
#include "platform/runtime/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString ImageFilter =
    QStringLiteral("BIN, RAW, ISO and PCM files|*.BIN; *.RAW; *.ISO; *.PCM|All Files|*.*");

void ShowError(const QString& text) {
    MessageDlg(text, mtError, mbOK);
}

// The file of a FILE line: found beside the sheet, else chosen by the user. Size -1 when
// none was given (the error was shown).
TCueFileData OpenCueImageFile(const TCueSheet& sheet, const TCueFile& file) {
    QString path = FindCueFile(sheet, file);
    if (path.isEmpty()) {
        // Backslashes are turned into slashes so that fileName can cut off a Windows path on any
        // platform: "C:\music\a.bin" is asked for as "a.bin".
        const QStringList chosen =
            OpenFileDialog(QFileInfo(QString(file.Name).replace('\\', '/')).fileName() +
                               " not found.  Please specify location.",
                           ImageFilter);
        // Choosing something that is not a regular file counts the same as choosing nothing.
        path = chosen.isEmpty() || !QFileInfo(chosen.first()).isFile() ? QString() : chosen.first();
    }
    if (path.isEmpty()) {
        ShowError(
            "Unable to find image file!  The operation to import tracks for this FILE command segment of the "
            "Cue has been aborted.");
        return {};
    }
    return OpenCueFile(sheet, file, path);
}

// The layout row of a track lying in one run of its file.
TTrackImageData TrackRecord(const TCueSheet& sheet, const TCueTrack& track, const TCueRun& run,
                            const TCueFileData& file) {
    TTrackImageData record;
    record.FileName = file.Path;
    record.FileType = sheet.Files[std::size_t(run.File)].Type;
    record.Mode = track.ModeName();
    record.TrackNumber = track.Number;
    record.SectorSize = track.SectorSize;
    record.FileOffset = run.Offset;
    record.SectorCount = run.Frames;
    record.DataSize = run.Bytes;
    record.EndOffset = run.Offset + run.Bytes;
    // Both ends are exclusive: a run of 5000 frames from sector 1000 ends at 6000, the first
    // sector after it.
    record.EndSector = run.First + run.Frames;
    record.Pregap = track.Pregap;
    record.Postgap = track.Postgap;
    // Each index's Start is its distance from the index before; its Length the distance to
    // the next one, or to the end of the track.
    std::int32_t before = run.First, used = 0;
    // For a run of 5000 frames from 1000 with index 0 at 1000 and index 1 at 1150, the Starts are
    // 0 and 150. Index 0 gets Length 150 when index 1 is reached, and the last index gets the
    // remaining 4850 after the loop.
    for (const TCueIndex& index : track.Indexes) {
        TTrackIndex& entry = record.Indexes[std::size_t(record.IndexCount)];
        entry.Number = index.Number;
        entry.Start = index.Position - before;
        if (record.IndexCount > 0) {
            record.Indexes[std::size_t(record.IndexCount - 1)].Length = entry.Start;
            used += entry.Start;
        }
        before = index.Position;
        ++record.IndexCount;
    }
    // The track must have at least one index, or this subscript and the front() below would be out
    // of range.
    record.Indexes[std::size_t(record.IndexCount - 1)].Length = record.SectorCount - used;
    record.HasIndex0 = track.Indexes.front().Number == 0 ? 1 : 0;
    return record;
}

std::vector<TCueTrackList> Import(const QString& cueFileName) {
    const TCueSheet sheet = ReadCueSheet(cueFileName);
    std::vector<TCueFileData> files;
    for (const TCueFile& file : sheet.Files)
        files.push_back(OpenCueImageFile(sheet, file));
    const std::vector<TCueRun> runs = CueRuns(sheet, files);
    std::vector<TCueTrackList> result(sheet.Files.size());
    for (std::size_t t = 0; t < sheet.Tracks.size(); ++t) {
        const TCueTrack& track = sheet.Tracks[t];
        const TCueRun* only = nullptr;
        int count = 0;
        // Runs marked Lead do not count, so a track lying in one file gives a count of 1.
        for (const TCueRun& run : runs)
            if (!run.Lead && run.Track == int(t)) {
                only = &run;
                ++count;
            }
        bool skipped = false;
        // This is decided before the run count is judged, so a track touching a file that was not
        // given is left out instead of failing the import.
        for (const TCueIndex& index : track.Indexes)
            skipped = skipped || files[std::size_t(index.File)].Size < 0;
        if (skipped || !only)
            continue;
        if (count > 1)
            throw ECueError(
                sheet.Path, track.Line,
                QString("Track %1 runs on from one FILE into the next; a layout row holds a track "
                        "of one file.")
                    .arg(track.Number));
        // Rows are filed under their FILE's position, which leaves an empty list where a file was
        // not given.
        result[std::size_t(only->File)].push_back(
            TrackRecord(sheet, track, *only, files[std::size_t(only->File)]));
    }
    return result;
}
} // namespace

bool ParseCueFile(const QString& cueFileName, std::vector<TCueTrackList>& result) {
    result.clear();
    // The file is opened only as a test and is closed again when this if statement ends, before
    // Import reads the sheet.
    if (QFile file(cueFileName); !file.open(QIODevice::ReadOnly)) {
        ShowError("Unable to load Cue file.  An error has trying to open " + cueFileName + ".");
        return true;
    }
    try {
        result = Import(cueFileName);
    } catch (const ECueError& error) {
        result.clear();
        // A Line of 0 or less means the error belongs to no particular line, so the prefix is
        // dropped.
        ShowError("Unable to import the Cue file " + cueFileName + ".  " +
                  (error.Line > 0 ? QString("Line %1: ").arg(error.Line) : QString()) + error.Reason + ".");
        return true;
    }
    return false;
}
