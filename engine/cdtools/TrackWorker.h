#pragma once
// The worker of one track in a per-track tool (extraction, verification, ripping): a
// thread made without running, to run one step above normal priority and to free itself
// after its end handler. It logs and shows its progress through the status core, counts
// its sectors into the running total of the run and hands that total on to the next
// track's worker.

#include "engine/status/StatusCore.h"
#include "platform/runtime/Threads.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

class TSideFile;

// The most a block of a track tool holds: 110 sectors of 2,352 bytes.
constexpr int ChunkBlockSize = 258720;

// Reads the next Bytes bytes of a track's file; what the file lacks at its end is zeros.
// False when a read fails.
bool ReadTrackBlock(QFile& File, std::uint8_t* Data, std::int64_t Bytes);

// The file a track tool saves a track into: Folder + Name up to its first "." + " T",
// the two-digit track number, the mode, the sector size and the extension, as in
// "mix T02 Audio 2352.wav".
QString TrackFileName(const QString& Folder, const QString& Name, int TrackNumber, const QString& Mode,
                      int SectorSize, const QString& Extension);

class TTrackWorker : public TThread {
public:
    // TitleWord names the tool in the application title ("Chunk" shows "Chunk [42%]");
    // TrackSectors is what this track counts, TotalSectors what the whole run counts.
    TTrackWorker(const QString& TitleWord, std::uint64_t RunningTotal, std::int64_t TotalSectors,
                 int TrackNumber, std::int64_t TrackSectors);
    ~TTrackWorker() override;

    // The progress window's core by default.
    TStatusCore* FStatus;

protected:
    // A line in the log, added in the GUI thread before the call returns.
    void Log(const QString& line) { FStatus->Log(line); }
    // A failure's line; the run is marked failed.
    void Fail(const QString& line);
    bool Cancelled() const { return FStatus->FCancelled; }
    // Counts sectors as done in the track and in the run and shows both bars and the title
    // when a percentage changed.
    void Advance(std::int64_t Sectors);
    // Gives the running total to the next track's worker.
    void HandOn() { FStatus->FTotalDone = FRunningTotal; }
    // The track's file is written beside Target, whose name it takes only at EndOutput: a
    // file of that name stays as it was until then. False (with the line "... to open "
    // Target) when it cannot be made.
    bool OpenOutput(const QString& Target, QFile& File);
    // Closes the file. A whole track takes its name; so does one cut short by a cancel or
    // an unreadable source, as far as it got (with a line that says how far, when it got
    // anywhere). A track the file refused (WriteFailed, or the close failing) leaves nothing,
    // with lines that say so.
    void EndOutput(QFile& File, bool WriteFailed);

    const int FTrackNumber;
    const std::int64_t FTrackSectors;
    std::int64_t FDone = 0; // sectors of this track
    QString FTarget;        // the name of the file being written
    std::unique_ptr<TSideFile> FOutput;

private:
    const QString FTitleWord;
    const std::int64_t FTotalSectors;
    std::uint64_t FRunningTotal;
    int FShownTrack = -1, FShownTotal = -1; // the percentages shown last
};
