// The two READ TOC parsers on answers built here.
#include "engine/cdtools/TOCParsers.h"
#include "engine/sectors/Calculations.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

using TBytes = std::vector<std::uint8_t>;

// A full-TOC descriptor; the address fields MIN, SEC, FRAME stay zero.
TBytes Entry(int session, int adrControl, int point, int pmin, int psec, int pframe) {
    // Eleven bytes: the session at 0, ADR and control at 1, POINT at 3, and PMIN, PSEC and PFRAME
    // at 8 to 10.
    return {std::uint8_t(session),
            std::uint8_t(adrControl),
            0,
            std::uint8_t(point),
            0,
            0,
            0,
            0,
            std::uint8_t(pmin),
            std::uint8_t(psec),
            std::uint8_t(pframe)};
}

TBytes At(int session, int adrControl, int point, std::int32_t lba) {
    std::uint8_t m, s, f;
    // A full TOC gives addresses in minutes, seconds and frames, so the sector address is
    // converted before it goes into the descriptor.
    LBAToMSF(lba, m, s, f);
    return Entry(session, adrControl, point, m, s, f);
}

// An answer: header of first and last, then the entries; its length field as they make it.
TBytes Answer(int first, int last, const std::vector<TBytes>& entries) {
    TBytes a = {0, 0, std::uint8_t(first), std::uint8_t(last)};
    for (const TBytes& e : entries)
        a.insert(a.end(), e.begin(), e.end());
    // The length is big-endian and leaves out its own two bytes: five descriptors make 4 + 5 * 11
    // = 59 bytes, and the field says 57.
    a[0] = std::uint8_t((a.size() - 2) >> 8);
    a[1] = std::uint8_t(a.size() - 2);
    return a;
}

// A session's entries in the usual order: A0, A1, A2, the tracks; control per track.
std::vector<TBytes> Session(int session, int first, const std::vector<std::int32_t>& starts,
                            std::int32_t leadOut, int discType = 0, int control = 0) {
    // Three starts from track 4 would make track 6 the last; an empty list would put it below the
    // first.
    const int last = first + int(starts.size()) - 1;
    // ADR 1 sits in the high four bits and the control in the low four, so control 4 gives 0x14.
    // A0 carries the first track and the disc type, A1 the last track, A2 the lead-out. Tests
    // below rely on this order: the first track is at index 3.
    std::vector<TBytes> e = {Entry(session, 0x10 | control, 0xA0, first, discType, 0),
                             Entry(session, 0x10 | control, 0xA1, last, 0, 0),
                             At(session, 0x10 | control, 0xA2, leadOut)};
    for (std::size_t i = 0; i < starts.size(); ++i)
        e.push_back(At(session, 0x10 | control, first + int(i), starts[i]));
    return e;
}

// Takes the left side by value and appends to that copy, so s1 and s2 can be used again after a
// sum.
std::vector<TBytes> operator+(std::vector<TBytes> a, const std::vector<TBytes>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A track TOC entry in LBA or MSF.
TBytes TrackEntry(int adrControl, int track, std::int32_t lba, bool msf) {
    // Eight bytes, with the track number in byte 2 and the address in bytes 4 to 7.
    TBytes e = {0, std::uint8_t(adrControl), std::uint8_t(track), 0, 0, 0, 0, 0};
    // In MSF form byte 4 stays zero and the other three hold the time. In LBA form all four hold
    // the number, high byte first: 4500 is 0x1194 and becomes 00 00 11 94.
    if (msf)
        LBAToMSF(lba, e[5], e[6], e[7]);
    else
        for (int i = 0; i < 4; ++i)
            e[4 + i] = std::uint8_t(std::uint32_t(lba) >> (24 - 8 * i));
    return e;
}

// The fields the tests compare, pulled out of a parsed track. The defaulted comparison lets whole
// vectors of rows be checked at once.
struct TTocRow {
    int Session, Number, Control;
    std::int32_t Start, SectorCount;
    bool operator==(const TTocRow&) const = default;
};

// GoogleTest finds this by name and uses it to print a row when a comparison fails.
void PrintTo(const TTocRow& r, std::ostream* os) {
    *os << "session " << r.Session << " track " << r.Number << " control " << r.Control << " at " << r.Start
        << " count " << r.SectorCount;
}

// Rows of a full TOC: the track is the POINT.
std::vector<TTocRow> FullRows(const TTOCContents& toc) {
    std::vector<TTocRow> rows;
    for (const TTrackData& t : toc.Tracks) {
        // Checked on each row in passing: the start address must agree with the time in the
        // descriptor it came from.
        EXPECT_EQ(MSFToLBA(t.PMin, t.PSec, t.PFrame), t.StartLBA);
        rows.push_back({t.Session, t.Point, t.AdrControl, t.StartLBA, t.SectorCount});
    }
    return rows;
}

// Rows of a track TOC: the number comes from TrackNumber, and Point must be 0.
std::vector<TTocRow> TrackRows(const TTOCContents& toc) {
    std::vector<TTocRow> rows;
    for (const TTrackData& t : toc.Tracks) {
        std::uint8_t m, s, f;
        LBAToMSF(t.StartLBA, m, s, f);
        // The parser fills in both forms of the address whichever one the answer used, so the time
        // is checked for LBA answers too.
        EXPECT_EQ((std::vector<int>{m, s, f}), (std::vector<int>{t.PMin, t.PSec, t.PFrame}));
        EXPECT_EQ(0, t.Point);
        rows.push_back({t.Session, t.TrackNumber, t.AdrControl, t.StartLBA, t.SectorCount});
    }
    return rows;
}

std::optional<TTOCContents> Full(const TBytes& a) {
    return ParseFullTOC(a.data(), a.size());
}

} // namespace

TEST(TOCParsers, TrackTOCInMSFAndLBA) {
    for (bool msf : {true, false}) {
        SCOPED_TRACE(msf ? "MSF" : "LBA");
        const TBytes a = Answer(1, 3,
                                {TrackEntry(0x14, 1, 0, msf), TrackEntry(0x10, 2, 4500, msf),
                                 TrackEntry(0x12, 3, 20000, msf), TrackEntry(0x12, 0xAA, 33333, msf)});
        // The answer itself does not tell which form its addresses have, so the caller passes the
        // same flag that built it.
        const auto toc = ParseTOC(a.data(), a.size(), 1, 1, msf);
        ASSERT_TRUE(toc);
        EXPECT_EQ(33333, toc->LeadOut);
        // SectorCount holds the lead-out address, 33333, and not the 13333 sectors between track 3
        // and the lead-out.
        const std::vector<TTocRow> rows = {
            {1, 1, 0x14, 0, 0}, {1, 2, 0x10, 4500, 0}, {1, 3, 0x12, 20000, 33333}};
        EXPECT_EQ(rows, TrackRows(*toc)) << "the lead-out in the last row only";
    }
    // Sessions: the last session from its first track on, the one below before it; a
    // drive that told nothing gives 0.
    const TBytes a = Answer(1, 3,
                            {TrackEntry(0x10, 1, 0, false), TrackEntry(0x10, 2, 300, false),
                             TrackEntry(0x14, 3, 11700, false), TrackEntry(0x14, 0xAA, 12000, false)});
    struct TCase {
        std::uint8_t Last, FirstOfLast;
        std::vector<int> Sessions;
    };
    // With 2 and 3, tracks 1 and 2 lie below track 3 and get session 1, and track 3 gets session
    // 2. With 1 and 1 no track lies below the first, so all three get 1.
    for (const TCase& c : {TCase{2, 3, {1, 1, 2}}, TCase{1, 1, {1, 1, 1}}, TCase{0, 0, {0, 0, 0}}}) {
        const auto toc = ParseTOC(a.data(), a.size(), c.Last, c.FirstOfLast, false);
        ASSERT_TRUE(toc);
        std::vector<int> sessions;
        for (const TTrackData& t : toc->Tracks)
            sessions.push_back(t.Session);
        EXPECT_EQ(c.Sessions, sessions) << int(c.Last);
    }
}

TEST(TOCParsers, FullTOCOfOneAndTwoSessionsInEitherOrder) {
    // One session: every row carries its descriptor's bytes and the lead-out.
    {
        const TBytes a = Answer(1, 1, Session(1, 1, {0, 13000}, 25000));
        const auto toc = Full(a);
        ASSERT_TRUE(toc);
        EXPECT_EQ(1, toc->SessionCount);
        EXPECT_EQ(25000, toc->LeadOut);
        EXPECT_EQ("Disc Type: CD-DA or CD-ROM", toc->DiscTypeText);
        // Unlike in the track TOC, both rows carry the lead-out of their session.
        EXPECT_EQ((std::vector<TTocRow>{{1, 1, 0x10, 0, 25000}, {1, 2, 0x10, 13000, 25000}}), FullRows(*toc));
        // Past the 4-byte header and the entries A0, A1 and A2, the first track's descriptor
        // begins at byte 4 + 3 * 11 = 37 and the second at 48. The base part of a parsed track
        // must hold those 11 bytes in the same order.
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(0, std::memcmp(&static_cast<const TTOCDescriptor&>(toc->Tracks[i]),
                                     a.data() + 4 + (3 + i) * 11, 11))
                << "descriptor bytes";
    }
    // Two sessions, audio then data: the usual order with B0 and C0, and an order some
    // drives use, with entries of further points among them.
    const std::vector<TBytes> s1 = Session(1, 1, {0, 9000}, 20000);
    // Only this session has disc type 0x20, so the CD-ROM XA text expected below has to come from
    // it.
    const std::vector<TBytes> s2 = Session(2, 3, {31550}, 40000, 0x20, 4);
    const TBytes b0 = Entry(1, 0x50, 0xB0, 1, 2, 3), c0 = Entry(1, 0x50, 0xC0, 97, 26, 66);
    const TBytes b0Second = Entry(2, 0x50, 0xB0, 1, 2, 3);
    // Entries the parser must pass over. Points 0x01 and 0x02 with ADR 5 look like tracks but are
    // none, and the entry for session 3 lies beyond the last session, 2, that the header names.
    const std::vector<TBytes> extras = {Entry(1, 0x50, 0xB1, 1, 0, 0), Entry(1, 0x50, 0xB2, 0, 0, 0),
                                        Entry(1, 0x50, 0x01, 9, 9, 9), Entry(2, 0x50, 0x02, 9, 9, 9),
                                        Entry(2, 0x50, 0xB4, 0, 0, 0), Entry(3, 0x10, 0x05, 1, 1, 1)};
    std::vector<TBytes> shuffled = s1 + s2 + extras + std::vector<TBytes>{b0, c0, b0Second};
    // The fixed seed gives the same order on every run with the same library.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const std::vector<TTocRow> rows = {
        {1, 1, 0x10, 0, 20000}, {1, 2, 0x10, 9000, 20000}, {2, 3, 0x14, 31550, 40000}};
    // Both orders must give the same rows, sorted by session and track, so the parser may not rely
    // on where an entry stands.
    for (const TBytes& a : {Answer(1, 2, s1 + std::vector<TBytes>{b0, c0} + s2), Answer(1, 2, shuffled)}) {
        const auto toc = Full(a);
        ASSERT_TRUE(toc);
        EXPECT_EQ(rows, FullRows(*toc));
        EXPECT_EQ(2, toc->SessionCount);
        EXPECT_EQ(40000, toc->LeadOut) << "the last session's";
        EXPECT_EQ("Disc Type: CD-ROM XA", toc->DiscTypeText);
    }
}

TEST(TOCParsers, FullTOCOf99TracksAndTheDiscTypes) {
    std::vector<std::int32_t> starts;
    for (int i = 0; i < 99; ++i)
        starts.push_back(i * 3000);
    const TBytes a = Answer(1, 1, Session(1, 1, starts, 99 * 3000));
    // 4 bytes of header and 99 + 3 descriptors of 11 bytes: 4 + 1122 = 1126.
    ASSERT_EQ(1126u, a.size());
    // The size comes from the length field, 1124 plus its own two bytes, and not from the 1024
    // bytes passed in. A caller can so learn how much to ask for.
    EXPECT_EQ(1126u, TOCAnswerLength(a.data(), 1024)) << "the whole answer's size from a cut one";
    const auto toc = Full(a);
    ASSERT_TRUE(toc);
    ASSERT_EQ(99u, toc->Tracks.size());
    EXPECT_EQ(99, toc->Tracks.back().Point);
    EXPECT_EQ(98 * 3000, toc->Tracks.back().StartLBA);
    // 1020 bytes after the header hold 92 whole descriptors. Less A0, A1 and A2 that is 89 tracks,
    // while A1 still names 99.
    EXPECT_FALSE(ParseFullTOC(a.data(), 1024)) << "the first 1,024 bytes lack the last tracks";

    // 0x30 and 0xFF stand for types without a name of their own.
    const std::pair<int, const char*> types[] = {{0x00, "Disc Type: CD-DA or CD-ROM"},
                                                 {0x10, "Disc Type: CD-I"},
                                                 {0x20, "Disc Type: CD-ROM XA"},
                                                 {0x30, "Disc Type: Unknown"},
                                                 {0xFF, "Disc Type: Unknown"}};
    for (const auto& [type, text] : types) {
        const auto typed = Full(Answer(1, 1, Session(1, 1, {0}, 1000, type)));
        ASSERT_TRUE(typed);
        EXPECT_EQ(text, typed->DiscTypeText);
    }
}

// Each case starts from a sound answer and spoils it through one of the helpers or with entries
// built by hand. The helpers take their argument by value, so full, track and session stay whole
// for the next case.
TEST(TOCParsers, AnswersThatContradictThemselvesAreRefused) {
    const TBytes full = Answer(1, 1, Session(1, 1, {0, 13000}, 25000));
    const TBytes track = Answer(
        1, 2,
        {TrackEntry(0x10, 1, 0, false), TrackEntry(0x10, 2, 300, false), TrackEntry(0x10, 0xAA, 600, false)});
    // Drops bytes at the end but leaves the length field, which then announces more than is there.
    auto cut = [](TBytes a, std::size_t size) {
        a.resize(size);
        return a;
    };
    // The opposite of a cut: the bytes all stay and only the length field changes.
    auto announcing = [](TBytes a, std::size_t length) {
        a[0] = std::uint8_t((length - 2) >> 8);
        a[1] = std::uint8_t(length - 2);
        return a;
    };
    // Changes the two numbers in the header and leaves the entries, so the two can contradict each
    // other.
    auto header = [](TBytes a, int first, int last) {
        a[2] = std::uint8_t(first);
        a[3] = std::uint8_t(last);
        return a;
    };
    // The index follows the order of Session: 0 to 2 are A0, A1 and A2, and 3 is the first track.
    auto without = [](std::vector<TBytes> entries, std::size_t i) {
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        return entries;
    };
    const std::vector<TBytes> session = Session(1, 1, {0, 13000}, 25000);
    struct TCase {
        const char* Name;
        TBytes Answer;
    };
    // Announcing 11 bytes fewer puts the last descriptor outside the stated length, although its
    // bytes are there. In the last case an A0 is present, but with ADR 5 it does not count as one.
    const TCase fullCases[] = {
        {"empty", {}},
        {"header cut", cut(full, 3)},
        {"cut inside the last track", cut(full, full.size() - 1)},
        {"length announces fewer bytes than the tracks take", announcing(full, full.size() - 11)},
        {"last session below the first", header(full, 2, 1)},
        {"no A0", Answer(1, 1, without(session, 0))},
        {"no A1", Answer(1, 1, without(session, 1))},
        {"no A2", Answer(1, 1, without(session, 2))},
        {"a track between first and last missing", Answer(1, 1, without(session, 3))},
        {"last track below the first", Answer(1, 1,
                                              {Entry(1, 0x10, 0xA0, 2, 0, 0), Entry(1, 0x10, 0xA1, 1, 0, 0),
                                               At(1, 0x10, 0xA2, 900), At(1, 0x10, 1, 0)})},
        {"a second session announced, not sent", header(full, 1, 2)},
        {"A0 of ADR 5 only",
         Answer(1, 1, std::vector<TBytes>{Entry(1, 0x50, 0xA0, 1, 0, 0)} + without(session, 0))},
    };
    for (const TCase& c : fullCases)
        EXPECT_FALSE(ParseFullTOC(c.Answer.data(), c.Answer.size())) << c.Name;
    // Cutting 8 bytes removes just the lead-out entry. A header of tracks 1 to 5 would need six
    // entries with the lead-out, and there are three. In the last case track 3 stands where 0xAA
    // should.
    const TCase trackCases[] = {
        {"empty", {}},
        {"cut before the lead-out", cut(track, track.size() - 8)},
        {"length announces fewer bytes", announcing(track, track.size() - 1)},
        {"last track below the first", header(track, 2, 1)},
        {"more tracks than entries", header(track, 1, 5)},
        {"no lead-out after the last track",
         Answer(1, 2,
                {TrackEntry(0x10, 1, 0, false), TrackEntry(0x10, 2, 300, false),
                 TrackEntry(0x10, 3, 600, false)})},
    };
    for (const TCase& c : trackCases)
        EXPECT_FALSE(ParseTOC(c.Answer.data(), c.Answer.size(), 1, 1, false)) << c.Name;
    // The same answers whole are read.
    EXPECT_TRUE(Full(full));
    // Shows that the refusals above come from the changes and not from the answers they started
    // with.
    EXPECT_TRUE(ParseTOC(track.data(), track.size(), 1, 1, false));
}
