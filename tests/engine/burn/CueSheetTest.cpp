/*
 * Checks byte for byte what BuildCueSheet and BuildLeadInTOC make of a list of tracks. The tests
 * describe a layout with Track, run it through Cue and TOC and compare the result with rows
 * written out by hand. The two formats store a time differently: the cue sheet takes plain binary
 * numbers, the TOC decimal digits in hex, so second 15 is 15 in one and 0x15 in the other. Layouts
 * that must be refused go straight to the two functions, because Cue and TOC expect success.
 */
#include "engine/burn/CueSheet.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {
using Bytes = std::vector<std::uint8_t>;

// The indexes fill the slots in the order given, whatever their numbers: {0, 75}, {1, 225}, {5,
// 10} take slots 0, 1 and 2 and give a SectorCount of 310. An index 0 listed here is therefore
// counted as sectors of the track, and goes with hasIndex0; the pregap and postgap arguments are
// not counted.
TTrackImageData Track(const QString& mode, int sectorSize, int pregap,
                      std::initializer_list<std::pair<int, int>> indexes, bool hasIndex0 = false,
                      int postgap = 0) {
    TTrackImageData t;
    t.Mode = mode;
    t.SectorSize = sectorSize;
    t.Pregap = pregap;
    t.Postgap = postgap;
    t.HasIndex0 = hasIndex0;
    for (auto [number, length] : indexes) {
        t.Indexes[std::size_t(t.IndexCount++)] = TTrackIndex{number, 0, length, 0};
        t.SectorCount += length;
    }
    return t;
}

Bytes Cue(const std::vector<TTrackImageData>& tracks) {
    Bytes sheet;
    QString error;
    // A failed build is reported with its message but does not end the test, so the caller's
    // comparison still runs on whatever the sheet holds.
    EXPECT_TRUE(BuildCueSheet(tracks, sheet, error)) << error.toStdString();
    return sheet;
}

Bytes TOC(const std::vector<TTrackImageData>& tracks, const QString& discType = "CD-DA or CD-ROM") {
    Bytes toc;
    QString error;
    EXPECT_TRUE(BuildLeadInTOC(tracks, discType, toc, error)) << error.toStdString();
    return toc;
}

// The time goes in unconverted, so callers write its digits in hex: 0x42 for second 42. Points
// 0xA0 and 0xA1 use m for the first and the last track number instead, and 0xA0 uses s for the
// disc type.
Bytes TOCEntry(std::uint8_t ctl, std::uint8_t point, std::uint8_t m, std::uint8_t s, std::uint8_t f) {
    return {ctl, 0, point, 0, 0, 0, 0, m, s, f, 0, 0, 0, 0, 0, 0};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace

TEST(CueSheet, TwoAudioTracks) {
    std::vector<TTrackImageData> layout{Track("Audio", 2352, 150, {{1, 1000}}),
                                        Track("Audio", 2352, 0, {{1, 2000}})};
    // A row is control, track, index, data form, a zero, then minutes, seconds and frames at 75
    // frames a second. Track 1 starts after its pregap at frame 150; 1,000 frames on, 1,150 is 15
    // * 75 + 25, so track 2 starts at 0:15:25, and the lead-out at 3,150 is 0:42:00. Track 2 has
    // no pregap and so no index 0 row.
    EXPECT_EQ(Cue(layout), (Bytes{0x01, 0,    0, 0x01, 0, 0, 0,  0,  //
                                  0x01, 1,    0, 0x00, 0, 0, 0,  0,  //
                                  0x01, 1,    1, 0x00, 0, 0, 2,  0,  //
                                  0x01, 2,    1, 0x00, 0, 0, 15, 25, //
                                  0x01, 0xAA, 1, 0x01, 0, 0, 42, 0}));
    EXPECT_EQ(TOC(layout), Join({TOCEntry(0x01, 0x01, 0x00, 0x02, 0x00),
                                 TOCEntry(0x01, 0x02, 0x00, 0x15, 0x25), TOCEntry(0x01, 0xA0, 1, 0, 0),
                                 TOCEntry(0x01, 0xA1, 0x02, 0, 0), TOCEntry(0x01, 0xA2, 0x00, 0x42, 0x00)}));
}

// Data forms and control bytes of data tracks, index 0 held in the file, several
// indexes, a postgap, the lead-out taken from the last track, an XA disc.
TEST(CueSheet, DataTracksIndexesAndPostgaps) {
    std::vector<TTrackImageData> layout{
        Track("Mode1", 2048, 150, {{1, 300}}),
        Track("Mode2", 2336, 150, {{1, 75}, {2, 75}}, false, 150),
        Track("Audio", 2352, 0, {{0, 75}, {1, 225}, {5, 10}}, true),
        Track("Mode1", 2352, 150, {{1, 20}}),
        Track("Mode2", 2352, 0, {{1, 30}}),
    };
    // The margin counts from index 1 of the first track, 150 frames behind the times in the rows:
    // 300 there is frame 450, or 0:06:00.
    EXPECT_EQ(Cue(layout), (Bytes{0x41, 0,    0, 0x14, 0, 0, 0,  0,  // lead-in, from the first track
                                  0x41, 1,    0, 0x10, 0, 0, 0,  0,  //
                                  0x41, 1,    1, 0x10, 0, 0, 2,  0,  // -150 + 150
                                  0x41, 2,    0, 0x20, 0, 0, 6,  0,  // 300
                                  0x41, 2,    1, 0x20, 0, 0, 8,  0,  // 450
                                  0x41, 2,    2, 0x20, 0, 0, 9,  0,  // 525
                                  0x01, 3,    0, 0x00, 0, 0, 12, 0,  // 600 + a postgap of 150 = 750
                                  0x01, 3,    1, 0x00, 0, 0, 13, 0,  // index 0 of 75 held in the file
                                  0x01, 3,    5, 0x00, 0, 0, 16, 0,  // 825 + 225
                                  0x41, 4,    0, 0x11, 0, 0, 16, 10, // 1,060
                                  0x41, 4,    1, 0x11, 0, 0, 18, 10, //
                                  0x41, 5,    1, 0x21, 0, 0, 18, 30, // 1,230
                                  0x41, 0xAA, 1, 0x24, 0, 0, 18, 60}));
    // A track is listed once, at its index 1: track 3 at 0:13:00, not at 0:12:00 where its index 0
    // begins. The last three entries keep control 0x01 although the first and last tracks are
    // data.
    EXPECT_EQ(TOC(layout, "CD-ROM XA"),
              Join({TOCEntry(0x41, 0x01, 0x00, 0x02, 0x00), TOCEntry(0x41, 0x02, 0x00, 0x08, 0x00),
                    TOCEntry(0x01, 0x03, 0x00, 0x13, 0x00), TOCEntry(0x41, 0x04, 0x00, 0x18, 0x10),
                    TOCEntry(0x41, 0x05, 0x00, 0x18, 0x30), TOCEntry(0x01, 0xA0, 1, 0x20, 0),
                    TOCEntry(0x01, 0xA1, 0x05, 0, 0), TOCEntry(0x01, 0xA2, 0x00, 0x18, 0x60)}));
}

TEST(CueSheet, LayoutsTheDiscCannotHoldAreRefused) {
    const struct {
        const char* mode;
        int size;
        const char* error;
    } illegal[] = {{"Mode1", 2336, "Illegal BPS detected for Mode 1 track"},
                   {"Mode1", 2448, "Illegal BPS detected for Mode 1 track"},
                   {"Mode2", 2048, "Illegal BPS detected for Mode 2 track"}};
    for (const auto& c : illegal) {
        SCOPED_TRACE(c.size);
        Bytes sheet;
        QString error;
        // The bad track comes second, so a check of the first track alone would not catch it.
        std::vector<TTrackImageData> layout{Track("Audio", 2352, 150, {{1, 10}}),
                                            Track(c.mode, c.size, 150, {{1, 10}})};
        EXPECT_FALSE(BuildCueSheet(layout, sheet, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(sheet.empty());
    }

    // 99 tracks, each with a pregap: 200 entries, far beyond a fixed 1 KiB buffer.
    std::vector<TTrackImageData> layout(99, Track("Audio", 2352, 150, {{1, 300}}));
    Bytes sheet, toc;
    QString error;
    ASSERT_TRUE(BuildCueSheet(layout, sheet, error));
    // One lead-in row, an index 0 and an index 1 row for each track, and one lead-out row: 1 + 2 *
    // 99 + 1.
    EXPECT_EQ(sheet.size(), 200u * CueSheetEntrySize);
    // Seven bytes from the end is the second byte of the last 8-byte row: the track number, 0xAA
    // for the lead-out.
    EXPECT_EQ(sheet[sheet.size() - 7], 0xAA);
    ASSERT_TRUE(BuildLeadInTOC(layout, "CD-DA or CD-ROM", toc, error));
    // 99 tracks and the entries A0, A1 and A2.
    EXPECT_EQ(toc.size(), 102u * LeadInTOCEntrySize);
    // Track 99 as decimal digits; in plain binary it would read 0x63.
    EXPECT_EQ(toc[98 * 16 + 2], 0x99);
    EXPECT_EQ(toc[100 * 16 + 7], 0x99); // A1: the last track

    layout.push_back(layout.back());
    EXPECT_FALSE(BuildCueSheet(layout, sheet, error));
    EXPECT_EQ(error, "This layout holds 100 tracks; a CD holds at most 99.");
    EXPECT_FALSE(BuildLeadInTOC(layout, "CD-DA or CD-ROM", toc, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BuildCueSheet({}, sheet, error));
}
