#pragma once
// The producer of a raw disc-at-once burn. It makes every sector of the session itself, as
// 2,368-byte blocks of 2,352 bytes of main channel (data sectors built whole and scrambled)
// and 16 bytes of P-Q sub-channel: the lead-in from the disc's lead-in start, carrying the
// table of contents; each track's pause, its sectors (from its file, or an MP3 decoded as
// CD audio) and its postgap; and the lead-out. DAO_Write writes them from the lead-in
// start on.
//
// Q sub-channel bytes: CTL/ADR, TNO, INDEX (POINT in the lead-in), MIN, SEC, FRAME, ZERO,
// AMIN, ASEC, AFRAME (PMIN, PSEC, PFRAME in the lead-in), all BCD; the CRC goes out as 0;
// byte 15 holds the P flag (0x80).
//
// Every way out stops the packet queue, so the writer never waits for packets that will
// not come.

#include "engine/burn/BurnProducer.h"

#include <cstdint>
#include <functional>
#include <vector>

constexpr int RawBlockSize = 2368;
constexpr int LeadOutSectors = 6750;

// Lead-in starts a raw burn accepts: the ones written with minutes 90 to 99, -45,150 to
// -151. A complete disc reports FF:FF:FF, an appendable one a start after its program
// area, and a drive without the information 00:00:00 (-150): none is a lead-in to write.
bool LeadInStartValid(std::int32_t LBA);

class TDAOCacheThread : public TBurnProducer {
public:
    // The lead-in's table of contents: 16-byte entries (tracks, A0, A1, A2).
    std::vector<std::uint8_t> FLeadInTOC;
    std::vector<TTrackImageData> FTracks;
    // Pregaps, tracks and postgaps of every row; the lead-in and lead-out are added here.
    std::int64_t FTotalSectors = 0;

    // Lead-in sectors of the last burn (from the lead-in start to -151).
    std::int32_t LeadInSectors() const { return FLeadInSectors; }
    // The total the writer was given.
    std::int64_t WriterTotal() const { return FWriterTotal; }

protected:
    void Execute() override;
    TThread* CreateWriter() override;

private:
    // Builds sector Index of a part, to be written at LBA, into a zeroed block; false when
    // the source failed (logged).
    using TBuild = std::function<bool(std::int64_t Index, std::int32_t LBA, std::uint8_t* Block)>;

    bool Prepare();
    bool ProduceLeadIn();
    bool ProducePause();
    bool ProduceRawTrack(bool A, bool B);
    bool ProduceLeadOut();
    // Queues the built sectors First to First + Sectors - 1 of a part; PartTotal is what
    // the track bar counts.
    bool Produce(std::int64_t First, std::int64_t Sectors, std::int64_t PartTotal, const TBuild& Build);

    std::int32_t FLeadInSectors = 0;
    std::int64_t FWriterTotal = 0;
    std::vector<std::uint8_t> FBuffer;
};
