/*
 * Turns the track's mode and the user's choices into a sector layout, then moves the track from
 * disc to file block by block. Execute opens the output or a temporary WAV and loops over Read,
 * Save and Advance; a block that fails goes to RecoverBlock, whose answer decides whether the loop
 * goes on. FNextLBA, the next address to read, and FDone, the sectors counted, advance together
 * until an end-of-track answer moves FDone alone to the end. FWriteFailed decides at the end
 * whether the output may take its name, and HandOn comes last on both ways out.
 */
#include "engine/cdtools/TrackRipperThread.h"

#include "engine/cdtools/WindowsWav.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

namespace {

// The block buffer: as many sectors as fit.
constexpr int BlockBytes = 65535;
// Holds only while bad sectors are not ignored; otherwise each sector gets a single attempt.
constexpr int Tries = 10;
// An end-of-track answer this many sectors or more before the track's end is a bad sector.
constexpr std::int64_t EndOfTrackRange = 300;

// Both tables are indexed by the same choice and must stay in step: choice 1 adds 16 bytes and
// sends code 2, choice 2 adds 96 bytes and sends code 1.
const std::uint8_t SubChannelBytes[] = {0, 16, 96};
const std::uint8_t SubChannelCodes[] = {0, 2, 1};

// The sense key of NOT READY: no disc in the drive, or one it cannot read yet.
constexpr int SenseNotReady = 2;

// What drives answer for a read past the written end of a track.
bool EndOfTrackSense(const TSCSIStatus& s) {
    // Key, ASC and ASCQ are packed into one number, so key 3 with ASC 6 and ASCQ 0 compares as
    // 0x030600.
    const int code = s.SenseKey << 16 | s.ASC << 8 | s.ASCQ;
    return code == 0x063B0F || code == 0x056300 || code == 0x030600 || code == 0x030200;
}

} // namespace

// The division rounds down, so a full read never overruns FBuffer: 27 sectors of 2,352 bytes take
// 63,504 of its 65,535.
int TRipLayout::SectorsPerRead() const {
    return BlockBytes / SectorSize;
}

// Only the choices for the track's own mode count. The texts are compared exactly, and a data type
// other than "Raw" means cooked. Mode 1 cooked with choice 1 gives 2,048 + 16 = 2,064 bytes per
// sector, Raw false and SubChannel 2.
TRipLayout RipLayout(const QString& Mode, int Mode2Subchan, const QString& Mode2Type, int Mode1Subchan,
                     const QString& Mode1Type, int AudioSubchan, const QString& AudioType) {
    TRipLayout layout;
    int subchan = 0;
    if (Mode == QLatin1String("Audio")) {
        layout.Extension = AudioType == QLatin1String("Wav")   ? ".wav"
                           : AudioType == QLatin1String("Pcm") ? ".pcm"
                                                               : ".mp3";
        // Sub-channel bytes only go into headerless PCM, never between a WAV's samples.
        subchan = AudioType == QLatin1String("Pcm") ? AudioSubchan : 0;
    } else if (Mode == QLatin1String("Mode1")) {
        layout.Raw = Mode1Type == QLatin1String("Raw");
        layout.SectorSize = layout.Raw ? RawSectorSize : 2048;
        subchan = Mode1Subchan;
    } else if (Mode == QLatin1String("Mode2")) {
        layout.Raw = Mode2Type == QLatin1String("Raw");
        layout.SectorSize = layout.Raw ? RawSectorSize : 2336;
        subchan = Mode2Subchan;
    } else {
        // A data track of unknown layout: whole sectors, whatever the drive finds in them.
        layout.Raw = true;
    }
    // Keeps the index inside the two tables; a box with nothing selected (-1) counts as no
    // sub-channel.
    subchan = std::clamp(subchan, 0, 2);
    layout.SectorSize += SubChannelBytes[subchan];
    layout.SubChannel = SubChannelCodes[subchan];
    return layout;
}

TrackRipper::TrackRipper(const TDriveData& Drive, bool IgnoreBadSectors, int Mode2Subchan,
                         const QString& Mode2Type, int Mode1Subchan, const QString& Mode1Type,
                         int AudioSubchan, const QString& AudioType, const QString& FileName,
                         std::int64_t TotalSectors, std::uint64_t RunningTotal, int TrackNumber,
                         const TTrackData& Track)
    : TTrackWorker("Copy", RunningTotal, TotalSectors, TrackNumber, Track.SectorCount), FDrive(Drive),
      FTrack(Track), FFileName(FileName), FIgnoreBadSectors(IgnoreBadSectors),
      FLayout(
          RipLayout(Track.Mode, Mode2Subchan, Mode2Type, Mode1Subchan, Mode1Type, AudioSubchan, AudioType)),
      FEncodes(FLayout.Extension == QLatin1String(".mp3")), FBuffer(BlockBytes, 0) {}

// The size in the name includes sub-channel bytes: track 2 of "mix.iso", cooked Mode 1 with choice
// 1, becomes "mix T02 Mode1 2064.iso" in the same folder.
QString TrackRipper::OutputName() const {
    const QString folder = QFileInfo(FFileName).path() + "/";
    return TrackFileName(folder, FFileName, FTrackNumber, FTrack.Mode, FLayout.SectorSize, FLayout.Extension);
}

// Reads from FNextLBA and leaves it alone, so the caller moves it on once the sectors are saved.
// Data needs room for Sectors times the layout's sector size.
bool TrackRipper::Read(std::uint8_t* Data, int Sectors, TSCSIStatus& Status) const {
    return ReadCD(FDrive.HostAdapter, FDrive.Target, FTrack.Mode, Status,
                  std::uint32_t(Sectors * FLayout.SectorSize), Data, std::uint16_t(Sectors), FNextLBA,
                  FLayout.SubChannel, FLayout.Raw) == 0;
}

// A short write counts as a failure. FWritten excludes the WAV header, which does not pass through
// here, so it can serve as the size of the samples.
bool TrackRipper::Save(const std::uint8_t* Data, std::int64_t Bytes) {
    if (FFile->write(reinterpret_cast<const char*>(Data), Bytes) != Bytes) {
        Fail("A critical error has occurred while trying to write to " + SavedName());
        FWriteFailed = true;
        return false;
    }
    FWritten += Bytes;
    return true;
}

void TrackRipper::Execute() {
    const int size = FLayout.SectorSize;
    Log("Saving Track " + QString::number(FTrackNumber) + " to " + FTrack.Mode + "/" + QString::number(size) +
        " image file");
    FStatus->SetTrackCaption("Saving Track " + QString::number(FTrackNumber) + " Image");
    FStatus->SetTotalCaption("Total Progress");

    const bool wav = FLayout.Extension == QLatin1String(".wav") || FEncodes;
    if (FEncodes) {
        auto work = std::make_unique<QTemporaryFile>(OutputName() + ".XXXXXX.wav");
        // The file has to outlive FFile, which is reset below, because the encoding happens after
        // this thread has ended.
        work->setAutoRemove(false);
        if (work->open())
            FWorkFileName = work->fileName();
        FFile = std::move(work);
    } else {
        FFile = std::make_unique<QFile>();
        OpenOutput(OutputName(), *FFile);
    }
    if (!FFile->isOpen()) {
        Fail("A critical error has occurred while trying to open " + OutputName());
        HandOn();
        return;
    }

    bool ok = true;
    if (wav) {
        // Sizes of nothing at first; they are rewritten with what the track gave at its end.
        TWavHeader header;
        BuildWavHeader(44100, 16, 0, header);
        if (!WriteWavHeader(*FFile, header)) {
            Fail("A critical error has occurred while trying to write to " + SavedName());
            ok = false;
            FWriteFailed = true;
        }
    }
    // The last block is cut to what remains: 100 sectors at 27 per read go as 27, 27, 27 and 19. A
    // cancel is seen between blocks, and what was saved by then is kept.
    FNextLBA = FTrack.StartLBA;
    const std::int64_t perRead = FLayout.SectorsPerRead();
    while (ok && FDone < FTrack.SectorCount && !Cancelled()) {
        const std::int64_t block = std::min<std::int64_t>(perRead, FTrack.SectorCount - FDone);
        TSCSIStatus status;
        if (Read(FBuffer.data(), int(block), status)) {
            ok = Save(FBuffer.data(), block * size);
            if (ok) {
                FNextLBA += std::int32_t(block);
                Advance(block);
            }
            continue;
        }
        // Sector by sector would fail the same way, each read after the drive's own wait.
        switch (status.SenseKey == SenseNotReady ? LogReadError(status, 1) : RecoverBlock(block)) {
        // RecoverBlock has already saved and counted its sectors. It also answers this after a
        // cancel, which the loop condition then catches.
        case rcContinue:
            break;
        case rcEndOfTrack:
            Log("EOT detected");
            // Counting the missing sectors as done ends the loop and keeps the run's total in line
            // with the sectors planned for this track.
            Advance(FTrack.SectorCount - FDone);
            break;
        case rcFailed:
            Fail("Track read operation failed");
            ok = false;
            break;
        // Save has already logged the failure, so no second line is added.
        case rcWriteFailed:
            ok = false;
            break;
        }
    }

    // Also done after a cancel or a failed read, so that the header of a shortened WAV matches the
    // samples it holds.
    if (wav && !FWriteFailed && !RewriteWavSizes(*FFile, FWritten)) {
        Fail("A critical error has occurred while trying to write to " + SavedName());
        FWriteFailed = true;
    }
    if (FEncodes) {
        // The work file is the encoder's; it goes when the encoding is over.
        FFile->close();
        if (FFile->error() != QFileDevice::NoError)
            Fail("A critical error has occurred while trying to free " + SavedName());
    } else {
        EndOutput(*FFile, FWriteFailed);
    }
    FFile.reset();
    HandOn();
}

// Each sector is read, saved and counted before the next, so the good sectors ahead of a bad one
// are kept and the main loop resumes right behind the last one saved.
TrackRipper::TRecovery TrackRipper::RecoverBlock(std::int64_t Sectors) {
    const int size = FLayout.SectorSize;
    for (std::int64_t i = 0; i < Sectors && !Cancelled(); ++i) {
        std::uint8_t* sector = FBuffer.data() + i * size;
        const int tries = FIgnoreBadSectors ? 1 : Tries;
        bool read = false;
        for (int attempt = 1; attempt <= tries && !read; ++attempt) {
            TSCSIStatus status;
            read = Read(sector, 1, status);
            if (read)
                break;
            if (LogReadError(status, attempt) == rcFailed)
                return rcFailed;
            // Tested before the sector can be filled, so nothing is made up past the track's real
            // end. With 10,000 sectors the answer is accepted from FDone 9,701 on (299 left); at
            // 9,700 the sector still counts as bad.
            if (EndOfTrackSense(status) && FTrack.SectorCount - FDone < EndOfTrackRange)
                return rcEndOfTrack;
        }
        if (!read) {
            if (!FIgnoreBadSectors)
                return rcFailed;
            FillBadSector(sector, FNextLBA);
            ++FFilled;
            Log("Ignoring bad sector @ LBA " + QString::number(FNextLBA));
        }
        if (!Save(sector, size))
            return rcWriteFailed;
        ++FNextLBA;
        Advance(1);
    }
    return rcContinue;
}

// Does not count attempts: errors other than NOT READY give rcContinue even on the last try, and
// RecoverBlock decides when to give up.
TrackRipper::TRecovery TrackRipper::LogReadError(const TSCSIStatus& Status, int Try) {
    Log("Read Error @ LBA " + QString::number(FNextLBA) + "  (Try #" + QString::number(Try) + ")");
    Log(StatusText(Status));
    return Status.SenseKey == SenseNotReady ? rcFailed : rcContinue;
}

// Audio becomes silence and cooked data a plain 0x55 pattern. A raw sector gets its frame laid
// over that pattern: sync in bytes 0 to 11, address from 12, mode in 15 and, unless it is Mode 1,
// the sub-header in 16 to 23.
void TrackRipper::FillBadSector(std::uint8_t* Sector, std::int32_t LBA) const {
    const int size = FLayout.SectorSize;
    if (FTrack.Mode == QLatin1String("Audio")) {
        std::memset(Sector, 0, std::size_t(size));
        return;
    }
    std::memset(Sector, 0x55, std::size_t(size));
    if (!FLayout.Raw)
        return;
    static const std::uint8_t Sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(Sector, Sync, sizeof Sync);
    LBAToMSFBCD(LBA, Sector + 12);
    const bool mode1 = FTrack.Mode == QLatin1String("Mode1");
    Sector[15] = mode1 ? 1 : 2;
    if (!mode1) {
        // The four sub-header bytes are stored twice, as CD-ROM XA lays them down.
        static const std::uint8_t SubHeader[8] = {0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00};
        std::memcpy(Sector + 16, SubHeader, sizeof SubHeader);
    }
}
