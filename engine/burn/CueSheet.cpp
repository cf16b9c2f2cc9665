/*
 * Turns a track layout into the two byte tables that describe it to the recorder. Both builders
 * run CheckBurnLayout first, then walk the tracks with a running address, next, that starts at
 * -MSFOffset (00:00:00) and moves on by every pregap, track and postgap. The cue sheet gets an
 * entry for each index, the lead-in table only one for each track's start.
 */
#include "engine/burn/CueSheet.h"

#include "engine/sectors/Calculations.h"

namespace {
// The address goes in through LBAToMSF, not through the BCD conversion that the lead-in table
// uses. The SCMS byte is 0.
void AddCueEntry(std::vector<std::uint8_t>& Sheet, std::uint8_t CtlAdr, std::uint8_t Track,
                 std::uint8_t Index, std::uint8_t Form, std::int32_t LBA) {
    std::uint8_t m = 0, s = 0, f = 0;
    LBAToMSF(LBA, m, s, f);
    Sheet.insert(Sheet.end(), {CtlAdr, Track, Index, Form, 0, m, s, f});
}

void AddTOCEntry(std::vector<std::uint8_t>& TOC, std::uint8_t CtlAdr, std::uint8_t Point, std::uint8_t PMin,
                 std::uint8_t PSec, std::uint8_t PFrame) {
    // TNO is 0 in the lead-in. MIN, SEC and FRAME stay 0 here because ProduceLeadIn writes the
    // running time over them in each sector.
    std::uint8_t entry[LeadInTOCEntrySize] = {CtlAdr, 0, Point, 0, 0, 0, 0, PMin, PSec, PFrame};
    TOC.insert(TOC.end(), entry, entry + LeadInTOCEntrySize);
}
} // namespace

std::uint8_t GeneratedDataForm(const QString& Mode) {
    if (Mode == "Mode1")
        return 0x14;
    if (Mode == "Mode2")
        return 0x24;
    return 0x01;
}

bool HostDataForm(const QString& Mode, int SectorSize, std::uint8_t& Form, QString& Error) {
    // This is already the audio answer: a mode that is neither "Mode1" nor "Mode2" falls through
    // with it, whatever its sector size. CheckBurnLayout tests the audio size itself.
    Form = 0;
    if (Mode == "Mode1") {
        if (SectorSize == RawSectorSize || SectorSize == Mode1SectorSize) {
            Form = SectorSize == RawSectorSize ? 0x11 : 0x10;
            return true;
        }
        Error = "Illegal BPS detected for Mode 1 track";
        return false;
    }
    if (Mode == "Mode2") {
        if (SectorSize == RawSectorSize || SectorSize == Mode2SectorSize) {
            Form = SectorSize == RawSectorSize ? 0x21 : 0x20;
            return true;
        }
        Error = "Illegal BPS detected for Mode 2 track";
        return false;
    }
    return true;
}

bool CheckBurnLayout(const std::vector<TTrackImageData>& Tracks, QString& Error) {
    Error.clear();
    if (Tracks.empty())
        return false;
    if (Tracks.size() > std::size_t(MaxCDTracks)) {
        Error = QString("This layout holds %1 tracks; a CD holds at most %2.")
                    .arg(Tracks.size())
                    .arg(MaxCDTracks);
        return false;
    }
    for (const TTrackImageData& R : Tracks) {
        // Only the size check of HostDataForm matters here; the form is dropped.
        std::uint8_t form = 0;
        if (!HostDataForm(R.Mode, R.SectorSize, form, Error))
            return false;
        // Audio sectors are whole frames of CD audio, whichever way they are written.
        if (ModeCtlAdr(R.Mode) == 0x01 && R.SectorSize != RawSectorSize) {
            Error = "Illegal BPS detected for Audio track";
            return false;
        }
    }
    return true;
}

bool BuildCueSheet(const std::vector<TTrackImageData>& Tracks, std::vector<std::uint8_t>& CueSheet,
                   QString& Error) {
    CueSheet.clear();
    if (!CheckBurnLayout(Tracks, Error))
        return false;
    std::int32_t next = -MSFOffset;
    // The lead-in entry at 00:00:00.
    AddCueEntry(CueSheet, ModeCtlAdr(Tracks.front().Mode), 0, 0, GeneratedDataForm(Tracks.front().Mode),
                next);
    for (std::size_t row = 0; row < Tracks.size(); ++row) {
        const TTrackImageData& R = Tracks[row];
        const auto t = std::uint8_t(row + 1);
        const std::uint8_t ctl = ModeCtlAdr(R.Mode);
        std::uint8_t form = 0;
        // The result can be ignored, as CheckBurnLayout has accepted the same mode and size.
        HostDataForm(R.Mode, R.SectorSize, form, Error);
        // A pregap and an index 0 part share one entry. With a pregap of 150 and no index 0, the
        // first track gets index 0 at -150 and index 1 at 0.
        if (R.Pregap > 0 || R.HasIndex0) {
            AddCueEntry(CueSheet, ctl, t, 0, form, next);
            next += R.Pregap + R.Index0Length();
        }
        // An index 0 in the list was covered by the entry above, so the loop starts behind it.
        int first = R.IndexCount > 0 && R.Indexes[0].Number == 0 ? 1 : 0;
        for (int i = first; i < R.IndexCount; ++i) {
            AddCueEntry(CueSheet, ctl, t, std::uint8_t(R.Indexes[std::size_t(i)].Number), form, next);
            next += R.Indexes[std::size_t(i)].Length;
        }
        next += R.Postgap;
    }
    const QString& lastMode = Tracks.back().Mode;
    AddCueEntry(CueSheet, ModeCtlAdr(lastMode), 0xAA, 1, GeneratedDataForm(lastMode), next);
    return true;
}

bool BuildLeadInTOC(const std::vector<TTrackImageData>& Tracks, const QString& DiscType,
                    std::vector<std::uint8_t>& LeadInTOC, QString& Error) {
    LeadInTOC.clear();
    if (!CheckBurnLayout(Tracks, Error))
        return false;
    std::int32_t next = -MSFOffset;
    std::uint8_t msf[3];
    for (std::size_t row = 0; row < Tracks.size(); ++row) {
        const TTrackImageData& R = Tracks[row];
        next += R.Pregap;
        // The table points at index 1, behind the pregap and any index 0 part. SectorCount
        // includes that part, so next itself moves on by the full count: after a first track of
        // 150 + 1,000 sectors it is 1,000, and a second track with 150 sectors of index 0 is
        // listed at 1,150.
        LBAToMSFBCD(next + R.Index0Length(), msf);
        AddTOCEntry(LeadInTOC, ModeCtlAdr(R.Mode), ToBCD(std::uint8_t(row + 1)), msf[0], msf[1], msf[2]);
        next += R.SectorCount + R.Postgap;
    }
    // A0 names the first track and the disc type, A1 the last track, A2 the start of the lead-out.
    // The limit of 99 tracks keeps the number within two BCD digits.
    AddTOCEntry(LeadInTOC, 0x01, 0xA0, 1, DiscType == "CD-ROM XA" ? 0x20 : 0, 0);
    AddTOCEntry(LeadInTOC, 0x01, 0xA1, ToBCD(std::uint8_t(Tracks.size())), 0, 0);
    LBAToMSFBCD(next, msf);
    AddTOCEntry(LeadInTOC, 0x01, 0xA2, msf[0], msf[1], msf[2]);
    return true;
}
