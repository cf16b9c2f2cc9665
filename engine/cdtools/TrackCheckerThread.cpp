/*
 * Verifies the data sectors of one track image. Execute decides from mode and record size whether
 * the track can be checked, and CheckSectors then reads it in blocks and tests sector by sector. A
 * corrupt sector is logged and the run goes on; cancelling or a failed read ends it. HandOn comes
 * last on either path.
 */
#include "engine/cdtools/TrackCheckerThread.h"

#include "engine/sectors/Calculations.h"
#include "engine/sectors/EdcEcc.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

TrackChecker::TrackChecker(const TTrackImageData& Track, std::uint64_t RunningTotal,
                           std::int64_t TotalSectors, int TrackNumber)
    : TTrackWorker("Check", RunningTotal, TotalSectors, TrackNumber, Track.SectorCount), FTrack(Track) {}

void TrackChecker::Execute() {
    const bool mode1 = FTrack.Mode == QLatin1String("Mode1"), mode2 = FTrack.Mode == QLatin1String("Mode2");
    const QString track =
        FTrack.Mode + "/" + QString::number(FTrack.SectorSize) + " Track " + QString::number(FTrackNumber);
    // Only raw records of a known data mode carry what can be checked; anything else would
    // be read without a check and reported clean.
    if ((mode1 || mode2) && FTrack.SectorSize >= RawSectorSize) {
        if (FTrack.SectorSize == RawSectorSize)
            Log("Checking " + track + " from " + FTrack.FileName);
        CheckSectors();
    } else {
        Log("Skipping " + track);
        // Skipped sectors count as done, so the progress over all tracks still adds up.
        Advance(FTrack.SectorCount);
    }
    HandOn();
}

void TrackChecker::CheckSectors() {
    const QString name = FTrack.FileName;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(FTrack.FileOffset)) {
        Fail("A critical error has occurred while trying to open " + name + " for reading");
        return;
    }
    const bool mode1 = FTrack.Mode == QLatin1String("Mode1");
    // At least one record per block: with none, the loop below would never get on. Execute lets
    // only raw-sized records through, so size is not zero.
    const std::int64_t size = FTrack.SectorSize, perBlock = std::max<std::int64_t>(ChunkBlockSize / size, 1);
    std::vector<std::uint8_t> buffer(std::size_t(perBlock * size));
    QStringList faults;
    while (FDone < FTrack.SectorCount && !Cancelled()) {
        const std::int64_t block = std::min<std::int64_t>(perBlock, FTrack.SectorCount - FDone);
        // A file that ends inside the track leaves zeros, which fail their checks.
        if (!ReadTrackBlock(file, buffer.data(), block * size)) {
            Fail("A critical error has occurred while trying to read " + name);
            break;
        }
        // Declared outside the loop so that a cancel in mid-block advances only by the sectors
        // really checked.
        std::int64_t checked = 0;
        for (; checked < block && !Cancelled(); ++checked) {
            const std::uint8_t* sector = buffer.data() + checked * size;
            // Counted from the start of the track: with 40 done, the fourth sector of the block is
            // 43.
            const std::int64_t index = FDone + checked;
            const bool bad =
                mode1 ? CheckMode1Sector(sector, index, faults) : CheckMode2Sector(sector, index, faults);
            if (bad) {
                FCorrupt = true;
                for (const QString& line : std::as_const(faults))
                    Log(line);
                // Left in place, these lines would be logged again with the next bad sector.
                faults.clear();
            }
        }
        Advance(checked);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        Fail("A critical error has occurred while trying to free " + name);
    // Reported once for the whole track, after the faults themselves.
    if (FCorrupt)
        Fail("At least 1 corrupt sector has been detected in this track");
}
