/*
 * Turns the host's write commands into sectors stored on a TDisc, then into the tracks and
 * sessions that describe them. Write checks the command, latches parameters, models the buffer
 * through Stream and picks one of three paths by write type. Each path accepts data only at FNext,
 * stores and flushes it, and then moves FNext on. SynchronizeCache or Close turns the result into
 * a finished track or session. Session-at-once needs an accepted cue sheet first; the other two
 * modes start with their first write. The checks rely on Fail not returning.
 */
#include "platform/emudrive/DiscWriter.h"

#include "platform/emudrive/Sense.h"
#include "platform/runtime/Clock.h"

#include <algorithm>
#include <cstring>

using namespace Ecma130;

namespace {

// Forms for which the host sends no data. SendCueSheet refuses a form that is neither one of these
// nor has a block size.
bool Generated(std::uint8_t form) {
    return form == 0x01 || form == 0x14 || form == 0x24;
}

// Host block size of a cue sheet data form; 0 for forms the drive generates.
int FormBlockSize(std::uint8_t form) {
    switch (form) {
    case 0x10:
        return 2048;
    case 0x20:
        return 2336;
    // These three carry whole sectors, which WriteSessionAtOnce copies as they come, without
    // encoding.
    case 0x00:
    case 0x11:
    case 0x21:
        return SectorSize;
    default:
        return 0;
    }
}

// The high nibble alone decides, so generated form 0x14 gives Mode 1 just like 0x10 and 0x11, and
// 0x01 gives audio.
TSectorKind FormKind(std::uint8_t form) {
    switch (form & 0xF0) {
    case 0x10:
        return TSectorKind::Mode1;
    case 0x20:
        return TSectorKind::Mode2Formless;
    default:
        return TSectorKind::Audio;
    }
}

// Host block size of a track-at-once data block type.
int TaoBlockSize(int blockType) {
    // Types 11 and 13 put an 8-byte sub-header before the data: 8 + 2048 = 2056 and 8 + 2324 =
    // 2332. The 0 for other types makes WriteTrackAtOnce refuse the write.
    switch (blockType) {
    case 0:
        return SectorSize;
    case 8:
    case 10:
        return 2048;
    case 9:
        return 2336;
    case 11:
        return 2056;
    case 12:
        return 2324;
    case 13:
        return 2332;
    default:
        return 0;
    }
}

// The kind of track a track-at-once data block type writes.
TSectorKind TaoKind(int blockType) {
    switch (blockType) {
    case 0:
        return TSectorKind::Audio;
    case 8:
        return TSectorKind::Mode1;
    case 9:
        return TSectorKind::Mode2Formless;
    case 12:
        return TSectorKind::Mode2Form2;
    // Types 10, 11 and 13 end up here. A type 13 track is recorded as form 1 although single
    // sectors in it may be form 2, as their sub-headers say.
    default:
        return TSectorKind::Mode2Form1;
    }
}

// Stands in for both the user data and the sub-header of a generated sector; a whole sector's
// length covers either.
const std::uint8_t Zeros[SectorSize] = {};

// A sector the drive generates itself (pregaps and gaps it fills): silence or zero data.
void GeneratedSector(std::uint8_t* sector, std::int32_t lba, TSectorKind kind) {
    // Formless sectors have no inner structure to encode, so the 2336 bytes from offset 16 simply
    // stay zero.
    if (kind == TSectorKind::Mode2Formless) {
        std::memset(sector, 0, SectorSize);
        WriteHeader(sector, lba, 2);
        return;
    }
    EncodeSector(sector, lba, kind, Zeros, Zeros);
}

} // namespace

// Reads bytes 2 to 8, so the page must be at least 9 bytes long, counted from its page code. For
// example, 0x52 in byte 2 means session-at-once, test write and underrun-free; 0xC4 in byte 3
// means track mode 4 with a further session allowed.
TDiscWriter::TParameters TDiscWriter::TParameters::FromPage05(const std::uint8_t* page) {
    TParameters p;
    p.WriteType = page[2] & 0x0F;
    p.Test = page[2] & 0x10;
    p.UnderrunFree = page[2] & 0x40;
    p.TrackMode = page[3] & 0x0F;
    p.BlockType = page[4] & 0x0F;
    p.MultiSession = (page[3] >> 6) == 3;
    p.SessionFormat = page[8];
    return p;
}

// Leaves FNext, the lead-in flags and the buffer count alone: each mode sets its own start values,
// and Stream empties the buffer when FWritten is false.
void TDiscWriter::Reset() {
    FMode = Idle;
    FWritten = false;
    FSheet.clear();
    FLeadIn.clear();
}

// Test writes pass through the same checks and encoding as real ones and are dropped only here, so
// new code that stores host data should come this way.
void TDiscWriter::Store(TDisc& disc, std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub) {
    if (!FParameters.Test)
        disc.Store(lba, main, sub);
}

// ---------------------------------------------------------------------------------------------
// Session-at-once

void TDiscWriter::SendCueSheet(TDisc& disc, const TParameters& p, const std::uint8_t* sheet,
                               std::uint32_t length) {
    // All checks work on local data, so a refused sheet leaves the current mode, the earlier sheet
    // and the disc as they were.
    if (p.WriteType != 2)
        Fail(5, 0x2C, 0x00);
    if (!disc.Recordable())
        Fail(5, 0x30, 0x05);
    if (disc.Status() != TDiscStatus::Blank)
        Fail(5, 0x2C, 0x03);
    // Entries are 8 bytes, and the shortest sheet has three: lead-in, one track entry and
    // lead-out.
    if (length % 8 != 0 || length < 24)
        Fail(5, 0x26, 0x00);

    std::vector<TCueEntry> entries;
    for (std::uint32_t at = 0; at < length; at += 8) {
        const std::uint8_t* e = sheet + at;
        const std::uint8_t form = e[3];
        // Seconds and frames are range-checked as plain binary, not BCD.
        if ((e[0] & 0x0F) != 1 || (e[4] != 0 && e[4] != 0x80) || e[6] >= 60 || e[7] >= 75)
            Fail(5, 0x26, 0x00);
        if (!Generated(form) && !FormBlockSize(form))
            Fail(5, 0x26, 0x00);
        // Absolute time becomes a block address with 75 frames a second and an offset of 150:
        // 00:02:00 gives (0 * 60 + 2) * 75 + 0 - 150 = 0, and 00:00:00 gives -150.
        entries.push_back(
            {static_cast<std::uint8_t>(e[0] >> 4), e[1], e[2], form, (e[5] * 60 + e[6]) * 75 + e[7] - 150});
    }
    const TCueEntry& first = entries.front();
    const TCueEntry& last = entries.back();
    // The lead-in entry must be at time 00:00:00, which is -150 here.
    if (first.Track != 0 || first.Index != 0 || !Generated(first.Form) || first.Lba != -150)
        Fail(5, 0x26, 0x00);
    if (last.Track != 0xAA || last.Index != 1 || !Generated(last.Form))
        Fail(5, 0x26, 0x00);
    int track = 0;
    // Starts true because there is no track before the first one whose index 1 could be missing.
    // With track at 0, the first entry must then be track 1.
    bool hasIndex1 = true;
    for (size_t i = 1; i + 1 < entries.size(); ++i) {
        const TCueEntry& e = entries[i];
        const TCueEntry& before = entries[i - 1];
        if (e.Track != track) {
            // A new track: the next number, starting at index 0 or 1, after the last had index 1.
            if (e.Track != track + 1 || !hasIndex1 || e.Index > 1)
                Fail(5, 0x26, 0x00);
            track = e.Track;
            hasIndex1 = e.Index == 1;
        } else {
            if (e.Index <= before.Index || e.Form != before.Form || e.Control != before.Control)
                Fail(5, 0x26, 0x00);
            hasIndex1 = hasIndex1 || e.Index == 1;
        }
        // Track 1's index 1 cannot lie before address 0, so the addresses from -150 to -1 stay
        // free for its pregap.
        if (track == 1 && e.Index == 1 && e.Lba < 0)
            Fail(5, 0x26, 0x00);
        // Track 1's first entry may share the lead-in's time; every later time must grow.
        if (i == 1 ? e.Lba < before.Lba : e.Lba <= before.Lba)
            Fail(5, 0x26, 0x00);
    }
    // The loop leaves out the lead-out entry, so its time is compared here, along with the last
    // track's need for an index 1.
    if (track == 0 || !hasIndex1 || last.Lba <= entries[entries.size() - 2].Lba)
        Fail(5, 0x26, 0x00);
    // The lead-out must start where the disc still has room for it.
    if (last.Lba > disc.LastLeadOut())
        Fail(5, 0x63, 0x00);

    // The sheet is accepted, and only from here on does state change. Reset comes first because it
    // would clear the mode and sheet set below.
    Reset();
    FMode = SessionAtOnce;
    FParameters = p;
    FSheet = entries;
    disc.SetCueSheet(QByteArray(reinterpret_cast<const char*>(sheet), static_cast<int>(length)));
    // The host's first address is that of the first entry it sends data for.
    FNext = FSheet.back().Lba;
    // If the host sends the pregap itself, from index 0 at -150, the first write must start at
    // -150 and not at 0. A sheet with generated entries only leaves FNext at the lead-out, where
    // no block fits.
    for (size_t i = 1; i + 1 < FSheet.size(); ++i)
        if (!Generated(FSheet[i].Form)) {
            FNext = FSheet[i].Lba;
            break;
        }
}

// Searches from the end, so the last entry starting at or before lba wins. This matters at -150,
// which the lead-in and track 1 may share: the track's entry is found. The sheet must not be
// empty, which holds throughout session-at-once mode.
const TDiscWriter::TCueEntry& TDiscWriter::EntryAt(std::int32_t lba) const {
    for (size_t i = FSheet.size() - 1; i > 0; --i)
        if (FSheet[i].Lba <= lba)
            return FSheet[i];
    return FSheet.front();
}

// Runs after a host write has moved FNext, and leaves it at the next address the host must supply
// or at the lead-out. Without it, a sheet ending in a generated range could never count as
// complete.
void TDiscWriter::SkipGenerated(TDisc& disc) {
    std::uint8_t sector[SectorSize];
    while (FNext < FSheet.back().Lba && Generated(EntryAt(FNext).Form)) {
        GeneratedSector(sector, FNext, FormKind(EntryAt(FNext).Form));
        Store(disc, FNext, sector);
        ++FNext;
    }
    disc.FlushStored();
}

void TDiscWriter::WriteSessionAtOnce(TDisc& disc, std::int32_t lba, std::uint32_t blocks,
                                     const std::uint8_t* data, std::uint32_t length) {
    // The sum is taken in 64 bits so that a huge block count cannot wrap past the lead-out check.
    if (lba != FNext || static_cast<std::int64_t>(lba) + blocks > FSheet.back().Lba)
        Fail(5, 0x21, 0x02);
    // FNext never rests in a generated range here, and a write at the lead-out has just been
    // refused, so the form found has a nonzero block size.
    const std::uint8_t form = EntryAt(lba).Form;
    const int size = FormBlockSize(form);
    // One command has one block size, so it may not run into an entry of another form; the host
    // has to split the write there.
    for (std::uint32_t i = 1; i < blocks; ++i)
        if (EntryAt(lba + static_cast<std::int32_t>(i)).Form != form)
            Fail(5, 0x64, 0x00);
    // For form 0x10, 16 blocks must come with exactly 16 * 2048 = 32768 bytes.
    if (length != blocks * static_cast<std::uint64_t>(size))
        Fail(5, 0x64, 0x00);

    // True only for the first accepted write, since the status is no longer blank afterwards. The
    // address and length checks come before it, so a write they refuse does not spoil a blank
    // disc.
    if (!FParameters.Test && disc.Status() == TDiscStatus::Blank) {
        // Until the session is finished the disc is what an interrupted burn leaves: the
        // lead-in names the sheet's tracks, of which only those written to the end can be read.
        disc.SetTracks(SheetTracks());
        disc.SetStatus(TDiscStatus::Damaged);
        disc.Save();
    }
    std::uint8_t sector[SectorSize];
    for (std::uint32_t i = 0; i < blocks; ++i, data += size) {
        const std::int32_t at = lba + static_cast<std::int32_t>(i);
        if (form == 0x10) {
            EncodeSector(sector, at, TSectorKind::Mode1, data);
        } else if (form == 0x20) {
            // The host sends everything after the 16-byte start of the sector, so only the header
            // is made here.
            std::memset(sector, 0, SectorSize);
            WriteHeader(sector, at, 2);
            std::memcpy(sector + 16, data, 2336);
        } else {
            std::memcpy(sector, data, SectorSize);
        }
        Store(disc, at, sector);
    }
    // A command the disc file refuses changes nothing of the writer's.
    disc.FlushStored();
    FNext = lba + static_cast<std::int32_t>(blocks);
    FWritten = true;
    // Must follow the update of FNext, from which it starts filling.
    SkipGenerated(disc);
}

// Makes one track from each run of entries with the same number. With track 1 index 1 at 0, track
// 2 index 0 at 1000 and index 1 at 1150, track 1 ends at 1000 and track 2 has Pregap 1000 and
// Start 1150.
std::vector<TTrack> TDiscWriter::SheetTracks() const {
    std::vector<TTrack> tracks;
    for (size_t i = 1; i + 1 < FSheet.size(); ++i) {
        const TCueEntry& e = FSheet[i];
        // Later indexes belong to a track already added. The lead-in's number 0 makes the first
        // track entry count as new.
        if (e.Track == FSheet[i - 1].Track)
            continue;
        TTrack t;
        t.Number = e.Track;
        t.Pregap = e.Lba;
        t.Start = e.Lba;
        t.Control = e.Control;
        t.Kind = FormKind(e.Form);
        size_t j = i;
        // Stops at the next track's first entry, or at the lead-out entry after the last track;
        // that entry's address is where this track ends.
        for (; FSheet[j].Track == e.Track; ++j)
            if (FSheet[j].Index == 1)
                t.Start = FSheet[j].Lba;
        t.End = FSheet[j].Lba;
        tracks.push_back(t);
    }
    return tracks;
}

// Closes the session only when FNext has reached the lead-out. Otherwise the disc stays damaged,
// as the first write left it. Either way the sheet is forgotten, and the next session-at-once
// write needs a new one.
void TDiscWriter::FinishSessionAtOnce(TDisc& disc) {
    // The first write left the disc damaged with the sheet's tracks; a whole session closes.
    if (!FParameters.Test && FWritten && FNext == FSheet.back().Lba) {
        disc.CloseSession({1, FProfile.AtipLeadIn.value_or(disc.AtipLeadIn()), FSheet.back().Lba,
                           TDisc::FirstLeadOut, FParameters.SessionFormat},
                          FParameters.MultiSession);
        disc.Save();
    }
    Reset();
}

// ---------------------------------------------------------------------------------------------
// Raw disc-at-once

void TDiscWriter::WriteRaw(TDisc& disc, std::int32_t lba, std::uint32_t blocks, const std::uint8_t* data,
                           std::uint32_t length) {
    constexpr int Block = SectorSize + 16;
    // The first raw write enters the mode by itself. If a later check refuses it, the mode stays
    // on with FNext at the lead-in, so the host can try again from the same address.
    if (FMode != Raw) {
        if (disc.Status() != TDiscStatus::Blank)
            Fail(5, 0x2C, 0x03);
        // Must come before the mode is set, as it puts the writer back to Idle. It also drops the
        // lead-in decoded from an earlier burn.
        Reset();
        FMode = Raw;
        // The host writes the lead-in too, so the first address is the negative one where it
        // begins; a profile may override the disc's own value.
        FNext = FProfile.AtipLeadIn.value_or(disc.AtipLeadIn());
        FLeadInConsistent = true;
        // This value means that no lead-out block has been seen yet.
        FLeadOutStart = INT32_MIN;
    }
    if (lba != FNext)
        Fail(5, 0x21, 0x02);
    if (length != blocks * static_cast<std::uint64_t>(Block))
        Fail(5, 0x1A, 0x00);
    // The host sends the lead-out as well, so the write may go beyond the last allowed lead-out
    // start by that lead-out's length.
    if (lba + static_cast<std::int64_t>(blocks) > disc.LastLeadOut() + TDisc::FirstLeadOut)
        Fail(5, 0x63, 0x00);
    if (!FParameters.Test && disc.Status() == TDiscStatus::Blank) {
        disc.SetStatus(TDiscStatus::Damaged);
        disc.Save();
    }
    std::uint8_t sector[SectorSize], sub[16];
    for (std::uint32_t i = 0; i < blocks; ++i, data += Block) {
        const std::int32_t at = lba + static_cast<std::int32_t>(i);
        std::memcpy(sector, data, SectorSize);
        // Data sectors come scrambled; the sync pattern tells them apart (the lead-in's
        // pointer entries carry control 0 even on data discs, so Q cannot).
        if (std::memcmp(sector, SyncPattern, 12) == 0)
            Scramble(sector);
        const std::uint8_t* q = data + SectorSize;
        // The stored sub-channel has Q in bytes 0 to 9, its checksum in 10 and 11 with the high
        // byte first, and the P bit at the top of byte 15. The checksum is computed afresh, so the
        // host's own is ignored.
        std::memset(sub, 0, sizeof sub);
        std::memcpy(sub, q, 10);
        const std::uint16_t crc = QCrc(sub);
        sub[10] = static_cast<std::uint8_t>(crc >> 8);
        sub[11] = static_cast<std::uint8_t>(crc);
        sub[15] = q[15] & 0x80;
        Store(disc, at, sector, sub);

        const bool mode1 = (q[0] & 0x0F) == 1;
        // Q blocks before -150 with track number 0 are the table of contents; byte 2 is the POINT
        // that keys the map.
        if (mode1 && at < -150 && q[1] == 0) {
            std::vector<std::uint8_t> entry(q, q + 10);
            entry[3] = entry[4] = entry[5] = 0; // the running lead-in time differs entry by entry
            // The lead-in repeats its entries, so emplace keeps the first copy and later ones must
            // match it. A single contradiction makes the whole table unusable for LeadInTracks.
            auto [it, fresh] = FLeadIn.emplace(q[2], entry);
            if (!fresh && it->second != entry)
                FLeadInConsistent = false;
        }
        // Only the first lead-out block counts; FinishRaw compares its address with the one the
        // lead-in announced.
        if (mode1 && q[1] == 0xAA && FLeadOutStart == INT32_MIN)
            FLeadOutStart = at;
    }
    disc.FlushStored();
    FNext = lba + static_cast<std::int32_t>(blocks);
    FWritten = true;
    // The lead-in is written: its table of contents names the tracks, of which a write cut
    // short leaves those written to the end readable.
    std::vector<TTrack> named;
    // True only for the write that crosses -150. A write of 20 blocks from -160 moves FNext to
    // -140 and qualifies; the next one starts at -140 and does not.
    if (!FParameters.Test && lba < -150 && FNext >= -150 && LeadInTracks(disc, named)) {
        disc.SetTracks(named);
        disc.Save();
    }
}

namespace {
// Bytes 7 to 9 of a lead-in entry hold the BCD time its POINT refers to, unlike the running time
// in bytes 3 to 5.
std::int32_t PointLba(const std::vector<std::uint8_t>& e) {
    return MsfToLba(FromBcd(e[7]), FromBcd(e[8]), FromBcd(e[9]));
}
} // namespace

// Builds the tracks from the decoded entries alone, without reading sectors. When it returns
// false, tracks may hold a partial list that must not be used.
bool TDiscWriter::LeadInTracks(const TDisc& disc, std::vector<TTrack>& tracks) const {
    auto point = [&](std::uint8_t p) -> const std::vector<std::uint8_t>* {
        auto it = FLeadIn.find(p);
        return it == FLeadIn.end() ? nullptr : &it->second;
    };
    // A0 and A1 give the first and last track number in byte 7, and A2 gives the start of the
    // lead-out.
    const auto *a0 = point(0xA0), *a1 = point(0xA1), *a2 = point(0xA2);
    if (!FLeadInConsistent || !a0 || !a1 || !a2)
        return false;
    const int firstTrack = FromBcd((*a0)[7]), lastTrack = FromBcd((*a1)[7]);
    if (firstTrack < 1 || lastTrack > 99)
        return false;
    tracks.clear();
    for (int n = firstTrack; n <= lastTrack; ++n) {
        const auto* e = point(ToBcd(n));
        if (!e)
            return false;
        TTrack t;
        t.Number = n;
        // The table of contents knows only index 1, so both are equal until FinishRaw looks for
        // the pregap.
        t.Pregap = t.Start = PointLba(*e);
        t.Control = (*e)[0] >> 4;
        // Until a track's first block tells, the disc type says which mode its data is in.
        if (t.Data())
            t.Kind = (*a0)[8] == 0x20 ? TSectorKind::Mode2Form1 : TSectorKind::Mode1;
        tracks.push_back(t);
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        TTrack& t = tracks[i];
        // Tracks must follow each other in rising order and the last must end at the lead-out, so
        // an empty or backward track rejects the table.
        t.End = i + 1 < tracks.size() ? tracks[i + 1].Start : PointLba(*a2);
        if (t.Start >= t.End)
            return false;
    }
    // A first track number above the last gives an empty list, which is refused here; callers can
    // therefore use tracks.back() after a true result.
    return !tracks.empty() && tracks.back().End <= disc.LastLeadOut();
}

void TDiscWriter::FinishRaw(TDisc& disc) {
    std::vector<TTrack> tracks;
    // A burn is complete when the table is valid, the lead-out began where A2 said, and its full
    // length was written. The order matters: tracks.back() is only evaluated once LeadInTracks has
    // succeeded.
    const bool complete = LeadInTracks(disc, tracks) && FLeadOutStart == tracks.back().End &&
                          FNext >= FLeadOutStart + TDisc::FirstLeadOut;
    if (complete && !FParameters.Test) {
        // Index 00 regions as the written Q shows them; pregaps belong to their own track.
        std::uint8_t sector[SectorSize], sub[16];
        for (size_t i = 0; i < tracks.size(); ++i) {
            TTrack& t = tracks[i];
            t.Pregap = t.Start;
            // Walks back from index 1 while Q shows this track with index 0. If track 2 starts at
            // 1150 and blocks 1000 to 1149 are marked so, its Pregap becomes 1000.
            while (disc.ReadSector(t.Pregap - 1, sector, sub) && sub[1] == ToBcd(t.Number) && sub[2] == 0)
                --t.Pregap;
            // The table of contents let the previous track run up to this one's index 1; in that
            // example its end moves from 1150 to 1000.
            if (i > 0)
                tracks[i - 1].End = std::min(tracks[i - 1].End, t.Pregap);
            t.Kind =
                t.Data() && disc.ReadSector(t.Start, sector, nullptr) ? KindOf(sector) : TSectorKind::Audio;
        }
        // Each track ends where the next one's pregap begins, so none is added before that is known.
        disc.SetTracks(tracks);
        // A raw burn is one final session, so no further session is allowed. The format comes from
        // entry A0, which a complete table is sure to have.
        disc.CloseSession({1, FProfile.AtipLeadIn.value_or(disc.AtipLeadIn()), FLeadOutStart,
                           TDisc::FirstLeadOut, FLeadIn.at(0xA0)[8]},
                          false);
        disc.Save();
    } else if (!FParameters.Test && FWritten) {
        disc.SetStatus(TDiscStatus::Damaged);
        disc.Save();
    }
    // Reset is not used here because it would clear FLeadIn, which DecodedLeadIn still offers
    // after the burn.
    FMode = Idle;
    FWritten = false;
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

void TDiscWriter::WriteTrackAtOnce(TDisc& disc, std::int32_t lba, std::uint32_t blocks,
                                   const std::uint8_t* data, std::uint32_t length) {
    const int size = TaoBlockSize(FParameters.BlockType);
    // A new track begins when the mode is entered or when CloseTrack has cleared FWritten. Until a
    // block is accepted, the start address is taken from the disc again on each try.
    if (FMode != TrackAtOnce || !FWritten) {
        FMode = TrackAtOnce;
        FNext = FTrackStart = disc.NextWritable();
    }
    if (lba != FNext)
        Fail(5, 0x21, 0x02);
    if (!size || length != blocks * static_cast<std::uint64_t>(size))
        Fail(5, 0x64, 0x00);
    if (lba + static_cast<std::int64_t>(blocks) > disc.LastLeadOut())
        Fail(5, 0x63, 0x00);

    const TSectorKind trackKind = TaoKind(FParameters.BlockType);
    std::uint8_t sector[SectorSize];
    // Only a track's first real write gets here, because FWritten is set at the end of this
    // method.
    if (!FWritten && !FParameters.Test) {
        // Until the track is closed the disc is what an interrupted burn leaves.
        disc.SetStatus(TDiscStatus::Damaged);
        disc.Save();
        // The pregap before the track's first block, which the drive writes itself.
        for (std::int32_t at = FTrackStart - 150; at < FTrackStart; ++at) {
            GeneratedSector(sector, at, trackKind);
            disc.Store(at, sector);
        }
        disc.FlushStored();
    }
    for (std::uint32_t i = 0; i < blocks; ++i, data += size) {
        const std::int32_t at = lba + static_cast<std::int32_t>(i);
        const std::uint8_t* subHeader = data;
        switch (FParameters.BlockType) {
        case 0:
            std::memcpy(sector, data, SectorSize);
            break;
        case 8:
            EncodeSector(sector, at, TSectorKind::Mode1, data);
            break;
        case 9:
            std::memset(sector, 0, SectorSize);
            WriteHeader(sector, at, 2);
            std::memcpy(sector + 16, data, 2336);
            break;
        case 10:
            EncodeSector(sector, at, TSectorKind::Mode2Form1, data);
            break;
        case 12:
            EncodeSector(sector, at, TSectorKind::Mode2Form2, data);
            break;
        // TaoBlockSize has already refused every type without a case here. Type 11 is form 1
        // throughout, while type 13 goes sector by sector, by bit 0x20 of the sub-header's third
        // byte.
        default: { // 11 and 13: the sub-header, then form 1 data or form 2 data
            const bool form2 = FParameters.BlockType == 13 && (subHeader[2] & 0x20);
            EncodeSector(sector, at, form2 ? TSectorKind::Mode2Form2 : TSectorKind::Mode2Form1, data + 8,
                         subHeader);
            break;
        }
        }
        Store(disc, at, sector);
    }
    disc.FlushStored();
    FNext = lba + static_cast<std::int32_t>(blocks);
    FWritten = true;
}

// Does nothing when no block has arrived since the last close, so Close can call it freely. The
// mode stays on, and the next write starts another track.
void TDiscWriter::CloseTrack(TDisc& disc) {
    if (!FWritten)
        return;
    if (!FParameters.Test) {
        TTrack t;
        t.Number = disc.NextTrackNumber();
        // The open session is not in the list yet, so its number is one more than the count of
        // closed ones.
        t.Session = static_cast<int>(disc.Sessions().size()) + 1;
        t.Pregap = FTrackStart - 150;
        t.Start = FTrackStart;
        t.End = FNext;
        t.Control = static_cast<std::uint8_t>(FParameters.TrackMode);
        t.Kind = TaoKind(FParameters.BlockType);
        disc.AddTrack(t);
        // The next track starts after a gap set by the profile. In a test write this is not moved,
        // so the next test track starts at the same address.
        disc.SetNextWritable(FNext + FProfile.TrackGap);
        disc.SetStatus(TDiscStatus::Open);
        disc.Save();
    }
    FWritten = false;
}

// ---------------------------------------------------------------------------------------------
// Common commands

void TDiscWriter::Stream(TDisc& disc, std::uint32_t length, std::uint16_t speed) {
    const std::uint64_t now = GetTickCount64();
    // Time counts only between writes of one burn. At 1764 kB/s a gap of 500 ms drains 882000
    // bytes: 1000000 buffered bytes survive that, but not 600 ms, which needs 1058400.
    if (FWritten) {
        // kB/s are bytes per millisecond.
        const std::int64_t emptied = static_cast<std::int64_t>(now - FLastWrite) * speed;
        if (emptied > FBuffered && FParameters.UnderrunFree) {
            ++FStallsWaitedOut;
        } else if (emptied > FBuffered) {
            if (!FParameters.Test) {
                // What was written is there, but the disc can no longer be finished.
                if (FMode == TrackAtOnce)
                    CloseTrack(disc);
                // Must follow CloseTrack, which sets the status to Open.
                disc.SetStatus(TDiscStatus::Damaged);
                disc.Save();
            }
            Reset();
            Fail(3, 0x0C, 0x09);
        }
        // After a stall that was waited out the difference is negative, so the count is held at
        // zero.
        FBuffered = std::max<std::int64_t>(FBuffered - emptied, 0);
    } else {
        FBuffered = 0;
    }
    FLastWrite = now;
    // The buffer cannot hold more than its size. With 256 KB, or 262144 bytes, at 1764 kB/s, a gap
    // of 148 ms is covered and one of 149 ms is not.
    FBuffered = std::min<std::int64_t>(FBuffered + length, std::int64_t(FProfile.BufferKB) * 1024);
}

void TDiscWriter::Write(TDisc& disc, const TParameters& p, std::int32_t lba, std::uint32_t blocks,
                        const std::uint8_t* data, std::uint32_t length, std::uint16_t speed) {
    if (FProfile.WriteProtected)
        Fail(5, 0x27, 0x00);
    // Writable is asked only when no write is under way, since the writer itself marks the disc
    // damaged from the first block on.
    if (!disc.Recordable() || (FMode == Idle && !disc.Writable()))
        Fail(5, 0x30, 0x05);
    if (blocks == 0)
        return;
    if (!data)
        Fail(5, 0x1A, 0x00);
    // Latched before Stream, which reads the test and underrun-free settings. Session-at-once and
    // raw keep the parameters they began with, even if the host changes the page midway.
    if (FMode == Idle || FMode == TrackAtOnce)
        FParameters = p;
    Stream(disc, length, speed);
    switch (p.WriteType) {
    case 2:
        if (FMode != SessionAtOnce)
            Fail(5, 0x2C, 0x00);
        return WriteSessionAtOnce(disc, lba, blocks, data, length);
    case 3:
        if (p.BlockType != 1)
            Fail(5, 0x64, 0x00);
        return WriteRaw(disc, lba, blocks, data, length);
    case 1:
        if (FMode == SessionAtOnce || FMode == Raw)
            Fail(5, 0x2C, 0x00);
        return WriteTrackAtOnce(disc, lba, blocks, data, length);
    default:
        Fail(5, 0x2C, 0x00);
    }
}

void TDiscWriter::SynchronizeCache(TDisc& disc, const TParameters&) {
    switch (FMode) {
    case SessionAtOnce:
        // A flush between the cue sheet and the first block must not throw the sheet away.
        if (FWritten)
            FinishSessionAtOnce(disc);
        return;
    case Raw:
        return FinishRaw(disc);
    case TrackAtOnce:
        return CloseTrack(disc);
    default:
        return;
    }
}

void TDiscWriter::Close(TDisc& disc, const TParameters& p, int function) {
    if (function == 1)
        return CloseTrack(disc);
    if (function != 2)
        Fail(5, 0x24, 0x00);
    CloseTrack(disc);
    // A test write added no track to the disc, so the session checks below would wrongly refuse
    // it.
    if (p.Test) {
        FMode = Idle;
        return;
    }
    const int session = static_cast<int>(disc.Sessions().size()) + 1;
    const TTrack* last = disc.Tracks().empty() ? nullptr : &disc.Tracks().back();
    // A session needs at least one track of its own; when the last track belongs to a closed
    // session, there is nothing to close.
    if (disc.Status() != TDiscStatus::Open || !last || last->Session != session)
        Fail(5, 0x2C, 0x00);
    // A later session's lead-in starts right where the previous session's lead-out ends.
    const std::int32_t leadIn =
        session == 1 ? FProfile.AtipLeadIn.value_or(disc.AtipLeadIn())
                     : disc.Sessions().back().LeadOutStart + disc.Sessions().back().LeadOutLength;
    disc.CloseSession({session, leadIn, last->End, session == 1 ? TDisc::FirstLeadOut : TDisc::LaterLeadOut,
                       p.SessionFormat},
                      p.MultiSession);
    disc.Save();
    // Back in Idle, the next write has to ask the disc again whether it is writable.
    FMode = Idle;
}
