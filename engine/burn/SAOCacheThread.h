#pragma once
// The producer of a session-at-once burn. It sets the write parameters, reads the disc and
// the next track's address, sends the cue sheet, then queues every track as packets with
// their addresses: the pregap as zero sectors, the track's sectors from its file (an MP3
// decoded as CD audio), the postgap as zero sectors. It starts the writer (DAO_Write) when
// the queue is first full or a part has been queued whole, and when it has queued
// everything (or stopped) it waits for the writer to end. Its lines begin "Thread1: ".
//
// Every way out stops the packet queue, so the writer never waits for packets that will
// not come.

#include "engine/burn/BurnProducer.h"

#include <cstdint>
#include <functional>
#include <vector>

class TSAOCacheThread : public TBurnProducer {
public:
    std::vector<std::uint8_t> FCueSheet;
    std::vector<TTrackImageData> FTracks;
    // The sectors the writer is to write: pregaps, tracks and postgaps of every row.
    std::int64_t FTotalSectors = 0;

protected:
    void Execute() override;
    TThread* CreateWriter() override;

private:
    // Fills Bytes bytes of the packet buffer; false when the source failed (logged).
    using TFill = std::function<bool(std::uint8_t* Data, int Bytes)>;

    bool Prepare();
    bool ProduceTrack();
    bool Produce(std::int64_t Sectors, const TFill& Fill);

    std::vector<std::uint8_t> FBuffer;
};
