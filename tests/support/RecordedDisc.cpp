/*
 * Lays sessions out along one running block address and stores a sector for each block, unless a
 * test asked for a gap. MakeRecordedDisc works out each track's addresses, has Record fill the
 * pregap and the track block by block, then adds the track to the disc and closes the session
 * after its last one. The finished disc is saved and handed to the caller, who owns it.
 */
#include "support/RecordedDisc.h"

#include "support/CueDisc.h"

#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

constexpr int Pregap = 150;

// offset counts from the track's start and is negative in the pregap, -150 to -1, so a crafted
// sector with a negative key replaces a pregap block. Crafted sectors are stored as they are, with
// no encoding.
void Record(TDisc& disc, const TRecordedTrack& track, std::int32_t lba, int offset) {
    std::uint8_t sector[SectorSize];
    const auto crafted = track.Crafted.find(offset);
    if (crafted != track.Crafted.end()) {
        if (crafted->second.isEmpty())
            return;
        EXPECT_EQ(crafted->second.size(), SectorSize);
        disc.Store(lba, reinterpret_cast<const std::uint8_t*>(crafted->second.constData()));
        return;
    }
    if (track.Kind == TSectorKind::Audio) {
        // The audio follows the address on the disc, not the offset in the track, so a sector read
        // back tells where it was recorded.
        const QByteArray audio = FrameIndexAudio(lba);
        disc.Store(lba, reinterpret_cast<const std::uint8_t*>(audio.constData()));
        return;
    }
    static const std::uint8_t zeros[2336] = {};
    // The third byte is the submode of a CD-ROM XA subheader: 0x20 marks Form 2, 0x08 data.
    const std::uint8_t subHeader[4] = {0, 0,
                                       std::uint8_t(track.Kind == TSectorKind::Mode2Form2 ? 0x20 : 0x08), 0};
    EncodeSector(sector, lba, track.Kind, zeros, subHeader);
    disc.Store(lba, sector);
}

} // namespace

TRecordedTrack RecordedAudio(int sectors, std::uint8_t control) {
    TRecordedTrack t;
    t.Sectors = sectors;
    t.Control = control;
    return t;
}

TRecordedTrack RecordedData(int sectors, TSectorKind kind, std::uint8_t control) {
    TRecordedTrack t;
    t.Sectors = sectors;
    t.Kind = kind;
    t.Control = control;
    return t;
}

// End is exclusive and is where the next pregap begins. With 300 sectors each, the first track has
// its pregap at -150, Start 0 and End 300; the second has its pregap at 300, Start 450 and End
// 750. Track numbers run on across sessions.
std::unique_ptr<TDisc> MakeRecordedDisc(const std::vector<TRecordedSession>& sessions, bool appendable,
                                        TMedium medium) {
    QString error;
    std::unique_ptr<TDisc> disc = TDisc::Recordable(medium, {}, &error);
    EXPECT_TRUE(disc) << error.toStdString();
    if (!disc)
        return nullptr;
    int number = 1;
    std::int32_t next = -Pregap; // where the next track's pregap begins
    std::int32_t leadIn = TDisc::DefaultLeadIn;
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const int session = int(s) + 1;
        for (const TRecordedTrack& t : sessions[s].Tracks) {
            TTrack track;
            track.Number = number++;
            track.Session = session;
            track.Pregap = next;
            track.Start = next + Pregap;
            track.End = track.Start + t.Sectors;
            track.Control = t.Control;
            track.Kind = t.Kind;
            for (std::int32_t lba = track.Pregap; lba < track.End; ++lba)
                Record(*disc, t, lba, lba - track.Start);
            disc->AddTrack(track);
            next = track.End;
        }
        const std::int32_t leadOutLength = session == 1 ? TDisc::FirstLeadOut : TDisc::LaterLeadOut;
        // Each session but the last is closed with more to follow; the last one only when the disc
        // stays appendable.
        const bool more = appendable || s + 1 < sessions.size();
        disc->CloseSession({session, leadIn, next, leadOutLength, sessions[s].DiscType}, more);
        // The next lead-in starts where this lead-out ends, and the next session's first pregap
        // follows that lead-in.
        leadIn = next + leadOutLength;
        next = leadIn + TDisc::LeadIn;
    }
    disc->Save();
    return disc;
}
