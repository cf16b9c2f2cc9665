/*
 * Gives track workers their shared parts: an output that appears under its name only when
 * finished, progress in percent, and helpers for reading and naming track files. A worker calls
 * OpenOutput, then Advance as sectors are done, then EndOutput and HandOn. FDone counts this track
 * while FRunningTotal starts from the earlier ones, and Fail marks the status core that the whole
 * run shares.
 */
#include "engine/cdtools/TrackWorker.h"

#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Title.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {
// Done as a share of all, in whole percent, never past 100; nothing to do counts as done.
int Percent(std::int64_t done, std::int64_t all) {
    if (all <= 0)
        return 100;
    // Multiplied by 100 before the division, which would otherwise give mostly zeros: 1 of 3
    // sectors shows 33.
    return int(std::min<std::int64_t>(RoundDivHalfEven(std::max<std::int64_t>(done, 0) * 100, all), 100));
}
} // namespace

TTrackWorker::TTrackWorker(const QString& TitleWord, std::uint64_t RunningTotal, std::int64_t TotalSectors,
                           int TrackNumber, std::int64_t TrackSectors)
    : FStatus(StatusForm), FTrackNumber(TrackNumber), FTrackSectors(TrackSectors), FTitleWord(TitleWord),
      FTotalSectors(TotalSectors), FRunningTotal(RunningTotal) {
    FreeOnTerminate = true;
    SetPriority(tpHigher);
}

TTrackWorker::~TTrackWorker() = default;

bool TTrackWorker::OpenOutput(const QString& Target, QFile& File) {
    FTarget = Target;
    FOutput = std::make_unique<TSideFile>(Target);
    if (FOutput->Open(false)) {
        File.setFileName(FOutput->TempPath());
        // Unbuffered, so a full disk shows in the write that hits it rather than at a later flush.
        if (File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return true;
    }
    FOutput.reset();
    return false;
}

// The order matters: the file is closed before Commit gives it its name, and Commit is skipped
// once anything has failed. FTarget must still hold the name that OpenOutput stored.
void TTrackWorker::EndOutput(QFile& File, bool WriteFailed) {
    File.close();
    if (!WriteFailed && File.error() != QFileDevice::NoError) {
        Fail("A critical error has occurred while trying to free " + FTarget);
        WriteFailed = true;
    }
    if (!WriteFailed && FOutput && !FOutput->Commit()) {
        Fail("A critical error has occurred while trying to write to " + FTarget);
        WriteFailed = true;
    }
    FOutput.reset();
    if (WriteFailed)
        Log(NotWrittenText(FTarget));
    else if (FDone > 0 && FDone < FTrackSectors)
        Log(FTarget + " holds " + QString::number(FDone) + " of the track's " +
            QString::number(FTrackSectors) + " sectors.");
}

void TTrackWorker::Fail(const QString& line) {
    Log(line);
    FStatus->FReadFailed = true;
}

void TTrackWorker::Advance(std::int64_t Sectors) {
    FDone += Sectors;
    FRunningTotal += std::uint64_t(Sectors);
    const int track = Percent(FDone, FTrackSectors),
              total = Percent(std::int64_t(FRunningTotal), FTotalSectors);
    // A call into the GUI thread per block would cost more than the block: only changes go.
    if (track == FShownTrack && total == FShownTotal)
        return;
    FShownTrack = track;
    FShownTotal = total;
    RunInGuiThread([&] {
        FStatus->SetTrackBar(track);
        FStatus->SetTotalBar(total);
        SetApplicationTitle(FTitleWord + " [" + QString::number(total) + "%]");
    });
}

// Short reads are gathered until the block is full or the file ends. With 3,000 bytes left, a
// request for 4,704 reads those and adds 1,704 zeros, still returning true.
bool ReadTrackBlock(QFile& File, std::uint8_t* Data, std::int64_t Bytes) {
    std::int64_t got = 0;
    while (got < Bytes) {
        const qint64 n = File.read(reinterpret_cast<char*>(Data) + got, Bytes - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    std::memset(Data + got, 0, std::size_t(Bytes - got));
    return true;
}

QString TrackFileName(const QString& Folder, const QString& Name, int TrackNumber, const QString& Mode,
                      int SectorSize, const QString& Extension) {
    // Folder parts of Name are dropped and the first dot cuts the rest: "a.b.iso" becomes "a".
    QString base = QFileInfo(Name).fileName();
    if (const qsizetype dot = base.indexOf('.'); dot >= 0)
        base.truncate(dot);
    return Folder + base + " T" + QString::asprintf("%.2d", TrackNumber) + " " + Mode + " " +
           QString::number(SectorSize) + Extension;
}
