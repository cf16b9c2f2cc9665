/*
 * Builds a whole session block by block, in disc order, and queues it for the writer. Each section
 * (lead-in, pause, track with postgap, lead-out) hands Produce a function that fills one zeroed
 * block, and Produce packs as many blocks as fit a slot into FBuffer. Prepare has to succeed
 * first: it sets the start address FNextLBA, the lead-in length and the writer's total. FTrack
 * holds the track in hand and is what the section functions read.
 */
#include "engine/burn/DAOCacheThread.h"

#include "engine/burn/CueSheet.h"
#include "engine/burn/TrackSource.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "engine/sectors/EdcEcc.h"
#include "engine/sectors/Scramble.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int QOffset = RawSectorSize; // the sub-channel follows the main channel
constexpr int PFlagOffset = RawSectorSize + 15;
constexpr std::uint8_t PSet = 0x80;
constexpr int EndOfPauseP = 150; // P marks the last two seconds before a pause

bool IsData(const QString& Mode) {
    return ModeCtlAdr(Mode) != 0x01;
}

// A data sector the recorder would otherwise have nothing for (lead-in, pause, postgap,
// lead-out): zero user data behind sync and the header Msf; Mode 1 complete with EDC and
// parity, any other mode as Mode 2 form 2. Scrambled, as every data sector on the disc.
void GenerateDataSector(std::uint8_t* Sector, const std::uint8_t* Msf, const QString& Mode) {
    // The user data is never written here; it is zero because Produce clears the block beforehand.
    std::copy(SyncPattern.begin(), SyncPattern.end(), Sector);
    std::copy_n(Msf, 3, Sector + 12);
    if (Mode == "Mode1") {
        Sector[15] = 1;
        // The order matters: P parity covers the EDC, and Q parity covers the P bytes as well.
        ComputeEDC(Sector, Mode);
        ComputePParity(Sector);
        ComputeQParity(Sector);
    } else {
        Sector[15] = 2;
        // The submode byte and its repeat in the subheader; 0x20 is the form 2 bit.
        Sector[18] = Sector[22] = 0x20;
    }
    // Comes last, since EDC and parity are computed over the unscrambled bytes.
    ScrambleSector(Sector);
}

void GenerateDataSector(std::uint8_t* Sector, std::int32_t LBA, const QString& Mode) {
    std::uint8_t msf[3];
    LBAToMSFBCD(LBA, msf);
    GenerateDataSector(Sector, msf, Mode);
}

// Q of a program area or lead-out sector: its track (TNO) and index, the running time
// RelativeFrames and the absolute time of LBA.
void SetQ(std::uint8_t* Block, const QString& Mode, std::uint8_t TNO, std::uint8_t Index,
          std::int64_t RelativeFrames, std::int32_t LBA) {
    // TNO and Index arrive ready encoded (BCD, or 0xAA for the lead-out). Byte 6 and the CRC keep
    // the zeros of the cleared block, and the P flag in byte 15 is left to the caller.
    std::uint8_t* q = Block + QOffset;
    q[0] = ModeCtlAdr(Mode);
    q[1] = TNO;
    q[2] = Index;
    FramesToMSFBCD(RelativeFrames, q[3], q[4], q[5]);
    LBAToMSFBCD(LBA, q + 7);
}
} // namespace

bool LeadInStartValid(std::int32_t LBA) {
    // Minute 90 is 90 × 4,500 = 405,000 frames, which gives the lower bound of -45,150; the upper
    // bound is the last frame before 00:00:00.
    return LBA >= -(LeadInMSFOffset - 90 * FramesPerMinute) && LBA <= -MSFOffset - 1;
}

void TDAOCacheThread::Execute() {
    Log("Executing");
    FStatus->FWriterDone = false;
    FWriterStarted = false;
    FBuffer.assign(std::size_t(FPacketList->SlotSize()), 0);
    // At least one whole table entry is required, because ProduceLeadIn takes a remainder by the
    // number of entries.
    bool ok = !FTracks.empty() && FLeadInTOC.size() >= std::size_t(LeadInTOCEntrySize);
    if (ok) {
        // ProduceLeadIn takes its mode from FTrack, so the first track has to be in place before
        // the loop below sets it.
        FTrack = FTracks.front();
        ok = Prepare();
    }
    if (ok) {
        FStatus->SetTrackCaption("Buffering Lead-in");
        Log("Processing Lead-in");
        ok = ProduceLeadIn();
    }
    for (std::size_t row = 0; ok && row < FTracks.size() && !Stopping(); ++row) {
        FTrack = FTracks[row];
        FTrackNumber = int(row) + 1;
        const QString n = QString::number(FTrackNumber);
        FStatus->SetTrackCaption("Buffering Track " + n);
        FDone = 0;
        if (FTrack.Pregap > 0) {
            Log("Processing Track " + n + " Pause [" + QString::number(FTrack.Pregap) + " Sectors]");
            if (!ProducePause()) {
                Log("Error processing track " + n + " pause");
                FStatus->FReadFailed = true;
                ok = false;
                break;
            }
        }
        // P of an audio track's end: its last two seconds when the next track changes the
        // mode (and at the disc's end); otherwise its last sector when a pause (or an
        // index 0 part) follows.
        bool A = true, B = false;
        if (row + 1 < FTracks.size()) {
            const TTrackImageData& next = FTracks[row + 1];
            A = next.ModeChanged;
            B = next.Pregap > 0 || next.HasIndex0;
        }
        Log("Processing Track " + n + "  [" + FTrack.Mode + "]  [" + QString::number(FTrack.SectorCount) +
            " Sectors]");
        if (!ProduceRawTrack(A, B)) {
            Log("Error processing track " + n);
            FStatus->FReadFailed = true;
            ok = false;
        }
    }
    // A lead-out is made only after every track was produced in full; otherwise the session ends
    // with what is already queued.
    if (ok && !Stopping() && !FStatus->FReadFailed) {
        FStatus->SetTrackCaption("Buffering Lead-out");
        Log("Processing Lead-out");
        ProduceLeadOut();
    }
    // The writer drains what is queued and then learns that nothing more will come.
    Finish(true);
}

bool TDAOCacheThread::Prepare() {
    TDiscInformation disc;
    if (!SetWriteParameters(1, !FDebug) || !ReadDiscInfo(disc))
        return false;
    FNextLBA = disc.LastSessionLeadInStart;
    if (!LeadInStartValid(FNextLBA)) {
        FStatus->FReadFailed = true;
        Log("Error - the disc reports no lead-in to write (start LBA " + QString::number(FNextLBA) +
            "); a raw burn needs a blank disc");
        return false;
    }
    Log("Start LBA is " + QString::number(FNextLBA));
    // Counts both ends: a start of -1,000 gives 849 + 1 = 850 sectors, -1,000 to -151.
    FLeadInSectors = -(FNextLBA + MSFOffset + 1) + 1;
    // DAO_Write runs until it has written this many sectors, so it has to match what the sections
    // below queue in all.
    FWriterTotal = FTotalSectors + FLeadInSectors + LeadOutSectors;
    return true;
}

bool TDAOCacheThread::ProduceLeadIn() {
    const QString mode = FTrack.Mode;
    // With two tracks there are 5 entries: sectors 0 to 2 carry the first, 12 to 14 the last, and
    // sector 15 begins again.
    const std::size_t entries = FLeadInTOC.size() / LeadInTOCEntrySize;
    FDone = 0;
    return Produce(0, FLeadInSectors, FLeadInSectors, [&](std::int64_t i, std::int32_t, std::uint8_t* block) {
        if (IsData(mode)) {
            // Lead-in headers count from A0:00:00 at its first sector.
            std::uint8_t msf[3];
            FramesToMSFBCD(i, msf[0], msf[1], msf[2]);
            // Replaces the minute just computed. Sector 4,500 becomes A1:00:00, and the longest
            // lead-in accepted, 45,000 sectors, ends within minute A9.
            msf[0] = std::uint8_t(ToBCD(std::uint8_t(i / FramesPerMinute)) + 0xA0);
            GenerateDataSector(block, msf, mode);
        }
        // Each entry of the table three times running, over and over.
        std::copy_n(FLeadInTOC.begin() + std::ptrdiff_t(std::size_t(i / 3) % entries * LeadInTOCEntrySize),
                    LeadInTOCEntrySize, block + QOffset);
        // Has to follow the copy, which brings zeros for these three bytes.
        FramesToMSFBCD(i, block[QOffset + 3], block[QOffset + 4], block[QOffset + 5]);
        return true;
    });
}

bool TDAOCacheThread::ProducePause() {
    // The same total as in ProduceRawTrack, so that the track bar runs once over pause, track and
    // postgap.
    const std::int64_t part = std::int64_t(FTrack.Pregap) + FTrack.SectorCount + FTrack.Postgap;
    return Produce(0, FTrack.Pregap, part, [&](std::int64_t i, std::int32_t lba, std::uint8_t* block) {
        if (IsData(FTrack.Mode))
            GenerateDataSector(block, lba, FTrack.Mode);
        // The running time of a pause counts down to zero: with 150 sectors, from 149 to 0.
        SetQ(block, FTrack.Mode, ToBCD(std::uint8_t(FTrackNumber)), 0, FTrack.Pregap - 1 - i, lba);
        block[PFlagOffset] = PSet;
        return true;
    });
}

bool TDAOCacheThread::ProduceRawTrack(bool A, bool B) {
    const QString& name = FTrack.FileName;
    TTrackSource source;
    if (!source.Open(FTrack)) {
        Log("A critical error has occurred while trying to open " + name);
        FStatus->FReadFailed = true;
        return false;
    }
    const bool data = IsData(FTrack.Mode);
    const std::int64_t length = std::int64_t(FTrack.SectorCount) + FTrack.Postgap;
    const std::int64_t part = FTrack.Pregap + length;
    const std::int32_t index0 = FTrack.Index0Length();
    const std::uint8_t tno = ToBCD(std::uint8_t(FTrackNumber));
    std::vector<std::uint8_t> read(std::size_t(std::max(FTrack.SectorSize, 0)));
    // The index in force and the sector where the next one begins.
    int index = 0;
    // Without an index list, one index lasts for the whole track.
    std::int64_t indexEnd = FTrack.IndexCount > 0 ? FTrack.Indexes[0].Length : length;

    // Called with i rising by one from call to call: the source is read in sequence, and index and
    // indexEnd only move forward. The same function serves both Produce calls below.
    auto build = [&](std::int64_t i, std::int32_t lba, std::uint8_t* block) {
        // A loop, so that an index of length 0 is passed over at once. With lengths 150 and 1,000,
        // sector 150 moves to the second index and indexEnd becomes 1,150. The last index stays in
        // force through the postgap.
        while (index + 1 < FTrack.IndexCount && i >= indexEnd)
            indexEnd += FTrack.Indexes[std::size_t(++index)].Length;
        if (i >= FTrack.SectorCount) { // the postgap
            // An audio postgap needs nothing here, as the zeroed block is already silence.
            if (data)
                GenerateDataSector(block, lba, FTrack.Mode);
        } else {
            if (!ReadSource(source, read.data(), int(read.size()), name)) {
                FStatus->FReadFailed = true;
                return false;
            }
            // Audio and full raw sectors go in as they are. The limit keeps a longer read from
            // running into the sub-channel.
            if (!data || FTrack.SectorSize == RawSectorSize) {
                std::copy_n(read.begin(), std::min<std::size_t>(read.size(), RawSectorSize), block);
            } else if (FTrack.SectorSize == Mode2SectorSize) {
                // The source holds all that follows the header, so 12 bytes of sync, 3 of address
                // and the mode byte fill the 16 in front: 16 + 2,336 = 2,352.
                std::copy(SyncPattern.begin(), SyncPattern.end(), block);
                LBAToMSFBCD(lba, block + 12);
                block[15] = FTrack.Mode == "Mode1" ? 1 : 2;
                std::copy(read.begin(), read.end(), block + 16);
            } else {
                std::copy(read.begin(), read.end(), block + 16);
                EncodeMode1Sector(block, lba);
            }
            // Applies to sectors copied raw from the file too; generated postgap sectors were
            // scrambled when they were made.
            if (data)
                ScrambleSector(block);
        }
        const std::uint8_t number =
            FTrack.IndexCount > 0 ? ToBCD(std::uint8_t(FTrack.Indexes[std::size_t(index)].Number)) : 1;
        bool p;
        // An index 0 part is treated like a pause: with 150 sectors the time runs from 149 down to
        // 0 with P set, then up from 0 at sector 150.
        if (i < index0) {
            SetQ(block, FTrack.Mode, tno, number, index0 - 1 - i, lba);
            p = true;
        } else {
            SetQ(block, FTrack.Mode, tno, number, i - index0, lba);
            // For 10,000 sectors including the postgap, A sets P from sector 9,850 on and B only
            // in sector 9,999. Data tracks keep P clear here.
            p = !data && ((A && i >= length - EndOfPauseP) || (B && i == length - 1));
        }
        block[PFlagOffset] = p ? PSet : 0;
        return true;
    };
    if (!Produce(0, FTrack.SectorCount, part, build))
        return false;
    if (FTrack.Postgap > 0 && !Stopping()) {
        Log("Processing Track " + QString::number(FTrackNumber) + " Postgap [" +
            QString::number(FTrack.Postgap) + " Sectors]");
        // Starting at SectorCount takes build straight to its postgap branch, while index and
        // running time carry on from the track.
        if (!Produce(FTrack.SectorCount, FTrack.Postgap, part, build))
            return false;
    }
    if (FDebug)
        Log("Sectors cached: " + QString::number(FDone));
    return true;
}

bool TDAOCacheThread::ProduceLeadOut() {
    const QString mode = FTracks.back().Mode;
    // P stays clear for a while, then alternates in runs of 19 sectors, set first.
    const int clear = mode == "Mode1" ? 156 : mode == "Mode2" ? 161 : 155;
    FDone = 0;
    return Produce(0, LeadOutSectors, LeadOutSectors,
                   [&](std::int64_t i, std::int32_t lba, std::uint8_t* block) {
                       if (IsData(mode))
                           GenerateDataSector(block, lba, mode);
                       SetQ(block, mode, 0xAA, 1, i, lba);
                       // For "Mode1" P is clear up to sector 155, set from 156 to 174, clear from
                       // 175 to 193, and so on.
                       block[PFlagOffset] = i >= clear && (i - clear) / 19 % 2 == 0 ? PSet : 0;
                       return true;
                   });
}

bool TDAOCacheThread::Produce(std::int64_t First, std::int64_t Sectors, std::int64_t PartTotal,
                              const TBuild& Build) {
    // A slot of 65,535 bytes takes 27 blocks, 63,936 bytes. A slot has to hold at least one block,
    // or the loop would not advance.
    const int perPacket = FPacketList->SlotSize() / RawBlockSize;
    for (std::int64_t done = 0; done < Sectors && !Stopping();) {
        const int sectors = int(std::min<std::int64_t>(perPacket, Sectors - done));
        const int bytes = sectors * RawBlockSize;
        // FBuffer still holds the previous packet, and the build functions write only the bytes
        // that are not zero.
        std::fill_n(FBuffer.begin(), bytes, 0);
        for (int s = 0; s < sectors; ++s)
            if (!Build(First + done + s, FNextLBA + s, FBuffer.data() + std::ptrdiff_t(s) * RawBlockSize))
                return false;
        done += sectors;
        const TQueued queued =
            QueueSectors(FBuffer.data(), bytes, sectors, done == Sectors, PartTotal, FStatus->FReadFailed);
        // Execute records a failed pause or track as a read failure, so a writer that ended is
        // reported as true. A stop request leaves the loop with true as well.
        if (queued != TQueued::Pushed)
            return queued == TQueued::WriterEnded; // the writer's flags say why it ended
    }
    return true;
}

TThread* TDAOCacheThread::CreateWriter() {
    return NewDAOWriter(FWriterTotal);
}
