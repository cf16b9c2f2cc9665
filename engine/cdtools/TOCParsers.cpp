/*
 * Turns the raw bytes of a READ TOC answer into track rows and a lead-out address. Both parsers
 * start with HeaderOf, which bounds the usable bytes and gives the first and last number.
 * ParseFullTOC gathers descriptors by session and point before it builds rows, while ParseTOC
 * finds each entry by its position. An answer that fails a check gives no table at all, not a
 * partial one.
 */
#include "engine/cdtools/TOCParsers.h"

#include "engine/sectors/Calculations.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

constexpr std::size_t HeaderSize = 4, FullEntrySize = 11, TrackEntrySize = 8;

std::uint16_t Big16(const std::uint8_t* at) {
    // High byte first on every host: 0x04 0x64 gives 1124.
    return std::uint16_t(at[0] << 8 | at[1]);
}

std::int32_t Big32(const std::uint8_t* at) {
    // Joined as unsigned, so a set top bit only becomes the sign in the final cast: FF FF FF 6A
    // gives -150.
    return std::int32_t(std::uint32_t(Big16(at)) << 16 | Big16(at + 2));
}

// The header of an answer: the bytes that hold it (what its length field announces, at
// most size), its first and last number. None for an answer too short or with last below first.
struct THeader {
    std::size_t Held;
    int First, Last;
};

std::optional<THeader> HeaderOf(const std::uint8_t* answer, std::size_t size) {
    // The smaller bound wins: a length field cannot lead past the buffer, and padding behind a
    // short answer is not taken for entries.
    const std::size_t held = std::min(TOCAnswerLength(answer, size), size);
    if (held < HeaderSize || answer[3] < answer[2])
        return std::nullopt;
    return THeader{held, answer[2], answer[3]};
}

} // namespace

std::size_t TOCAnswerLength(const std::uint8_t* answer, std::size_t size) {
    // The field does not count its own two bytes. The sum can exceed size, up to 65537, so callers
    // must bound it before reading.
    return size < 2 ? 0 : std::size_t(Big16(answer)) + 2;
}

QString DiscTypeText(std::uint8_t discType) {
    switch (discType) {
    case 0x00:
        return "Disc Type: CD-DA or CD-ROM";
    case 0x10:
        return "Disc Type: CD-I";
    case 0x20:
        return "Disc Type: CD-ROM XA";
    default:
        return "Disc Type: Unknown";
    }
}

std::optional<TTOCContents> ParseFullTOC(const std::uint8_t* answer, std::size_t size) {
    const std::optional<THeader> header = HeaderOf(answer, size);
    if (!header)
        return std::nullopt;
    const auto [held, first, last] = *header;

    // Each session's A0, A1, A2 and tracks, as the descriptors within the answer give them.
    struct TSession {
        std::optional<TTOCDescriptor> A0, A1, A2;
        std::map<int, TTOCDescriptor> Tracks;
    };
    std::map<int, TSession> sessions;
    // An incomplete entry at the end is dropped: with 40 bytes held, those at 4, 15 and 26 are
    // read and the last 3 bytes ignored.
    for (std::size_t at = HeaderSize; at + FullEntrySize <= held; at += FullEntrySize) {
        const TTOCDescriptor d = DescriptorAt(answer + at);
        if (d.Session < first || d.Session > last || d.AdrControl >> 4 != 1)
            continue;
        TSession& s = sessions[d.Session];
        // The first descriptor of a point wins, here through value_or and for tracks through
        // emplace; a repeated one changes nothing.
        if (d.Point == 0xA0)
            s.A0 = s.A0.value_or(d);
        else if (d.Point == 0xA1)
            s.A1 = s.A1.value_or(d);
        else if (d.Point == 0xA2)
            s.A2 = s.A2.value_or(d);
        else if (d.Point >= 1 && d.Point <= 99)
            s.Tracks.emplace(d.Point, d);
    }

    TTOCContents toc;
    toc.SessionCount = last - first + 1;
    for (int number = first; number <= last; ++number) {
        // A session without descriptors is created empty here and then fails the next test.
        const TSession& s = sessions[number];
        if (!s.A0 || !s.A1 || !s.A2 || s.A1->PMin < s.A0->PMin)
            return std::nullopt;
        toc.DiscTypeText = DiscTypeText(s.A0->PSec);
        toc.LeadOut = MSFToLBA(s.A2->PMin, s.A2->PSec, s.A2->PFrame);
        // PMin of A0 and A1 holds a track number, not a minute. With 1 and 3, tracks 1, 2 and 3
        // must all be present.
        for (int track = s.A0->PMin; track <= s.A1->PMin; ++track) {
            const auto entry = s.Tracks.find(track);
            if (entry == s.Tracks.end())
                return std::nullopt;
            TTrackData row;
            static_cast<TTOCDescriptor&>(row) = entry->second;
            row.StartLBA = MSFToLBA(row.PMin, row.PSec, row.PFrame);
            row.SectorCount = row.SessionLeadOut = toc.LeadOut;
            toc.Tracks.push_back(row);
        }
    }
    return toc;
}

std::optional<TTOCContents> ParseTOC(const std::uint8_t* answer, std::size_t size, std::uint8_t lastSession,
                                     std::uint8_t firstTrackOfLastSession, bool msf) {
    const std::optional<THeader> header = HeaderOf(answer, size);
    if (!header)
        return std::nullopt;
    const auto [held, first, last] = *header;
    const std::size_t count = std::size_t(last - first + 1);
    // The tracks and the lead-out after them.
    if (HeaderSize + (count + 1) * TrackEntrySize > held)
        return std::nullopt;
    auto address = [&](const std::uint8_t* entry) {
        return msf ? MSFToLBA(entry[5], entry[6], entry[7]) : Big32(entry + 4);
    };
    const std::uint8_t* leadOut = answer + HeaderSize + count * TrackEntrySize;
    // 0xAA is the lead-out's track number; another value here means the entries do not match the
    // header's range.
    if (leadOut[2] != 0xAA)
        return std::nullopt;

    TTOCContents toc;
    toc.LeadOut = address(leadOut);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = answer + HeaderSize + i * TrackEntrySize;
        TTrackData row;
        row.AdrControl = entry[1];
        row.TrackNumber = entry[2];
        // The zero test keeps an unknown session at 0 instead of wrapping to 255. With last
        // session 2 starting at track 8, track 7 gets session 1 and track 8 session 2.
        row.Session = row.TrackNumber >= firstTrackOfLastSession || lastSession == 0
                          ? lastSession
                          : std::uint8_t(lastSession - 1);
        row.StartLBA = address(entry);
        if (msf) {
            row.PMin = entry[5];
            row.PSec = entry[6];
            row.PFrame = entry[7];
        } else {
            LBAToMSF(row.StartLBA, row.PMin, row.PSec, row.PFrame);
        }
        if (i + 1 == count)
            row.SectorCount = row.SessionLeadOut = toc.LeadOut;
        toc.Tracks.push_back(row);
    }
    return toc;
}
