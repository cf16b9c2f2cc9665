/*
 * Checks the text the ripper shows for a disc's tracks, the commands a drive offers in each
 * status, and which stored wave formats are accepted. The track tests fill a table of contents by
 * hand, point a TTrackRowSources at it and at optional title and ISRC sources, and compare the
 * rows built from it. The wave format test instead passes raw byte arrays through the check and
 * compares what comes back. Most tests walk a table of cases, with the case named in the failure
 * message.
 */
#include "ripper/CDTrackRows.h"

#include "platform/mmsystem/AcmAdpcm.h"
#include "ripper/KestrowSettings.h"
#include "ripper/MMCDATyp.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Minutes go in the lowest byte, seconds in the next and frames in the third, so 4:23.12 is 4 + 23
// * 256 + 12 * 65536. Nothing is masked: a part above 255 would spill into its neighbour.
std::uint32_t Msf(int m, int s, int f) {
    return std::uint32_t(m) | std::uint32_t(s) << 8 | std::uint32_t(f) << 16;
}

// Start and length are given in frames, 75 to the second, and stored as packed times. The start
// already includes the 150 frames before the first track, so nothing is added here.
TCddaTrackEntry Entry(int number, std::uint32_t startFrames, std::uint32_t frames, bool audio = true) {
    TCddaTrackEntry e;
    e.Number = std::uint32_t(number);
    e.Start = FramesToMSF(startFrames);
    e.Length = FramesToMSF(frames);
    e.Type = audio ? 1 : 0;
    return e;
}

} // namespace

// Minutes of 60 and more carry into hours, so 75:10.20 reads 1:15:10.20. Without frames the text
// is cut, not rounded: 99:59.74 gives 1:39:59.
TEST(CDTrackRows, FramesToTimeText) {
    const struct {
        std::uint32_t Msf;
        bool Frames;
        const char* Text;
    } cases[] = {
        {Msf(0, 0, 0), true, "0:00:00.00"},  {Msf(4, 23, 12), true, "0:04:23.12"},
        {Msf(4, 23, 12), false, "0:04:23"},  {Msf(59, 59, 74), true, "0:59:59.74"},
        {Msf(60, 0, 0), true, "1:00:00.00"}, {Msf(75, 10, 20), true, "1:15:10.20"},
        {Msf(99, 59, 74), false, "1:39:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramesToTimeText(c.Msf, c.Frames), c.Text) << c.Text;
}

// Track 3 at 0:04:10.05 lasting 13,720 frames, with nothing known about it.
TEST(CDTrackRows, ARowWithNothingKnown) {
    TCddaTrackList toc;
    toc.Count = 3;
    toc.Entries[0] = Entry(1, 150, 9000);
    toc.Entries[1] = Entry(2, 9150, 9605);
    // 18755 = 4 * 4500 + 10 * 75 + 5, hence 0:04:10.05, and 13720 = 3 * 4500 + 2 * 75 + 70, hence
    // 0:03:02.70.
    toc.Entries[2] = Entry(3, 18755, 13720);
    TTrackRowSources s;
    s.Toc = &toc;
    const auto rows = BuildTrackRows(s);
    ASSERT_EQ(rows.size(), 3u);
    // The size is 13720 * 2352 = 32,269,440 bytes, or 30.77 when divided by 1048576. The tree cell
    // below drops the fraction.
    EXPECT_EQ(rows[2].ListText, "03\t\t0:04:10.05\t0:03:02.70\t30.77 MB\tNo\tNo\t---");
    EXPECT_EQ(rows[2].TreeText, "Track 3");
    EXPECT_EQ(rows[2].TreeCells, (QStringList{"3", "0:04:10.05", "0:03:02.70", "30MB", "No"}));
    EXPECT_TRUE(rows[2].Audio);
    EXPECT_EQ(DiscTitleText(s), "");
}

// Titles: CDDB, else CD-Text (entry = track number), else empty. ISRC: CD-Text, else the
// codes read, else "---". CDDB title k belongs to the k-th audio track.
TEST(CDTrackRows, TitleAndISRCPrecedence) {
    TCddaTrackList toc;
    toc.Count = 4;
    toc.Entries[0] = Entry(1, 150, 1000, false); // a data track first
    toc.Entries[1] = Entry(2, 1150, 1000);
    toc.Entries[2] = Entry(3, 2150, 1000);
    toc.Entries[3] = Entry(4, 3150, 1000);
    toc.Entries[3].CopyFlag = 1;
    toc.Entries[3].PreEmphasis = 1;
    TCddaTextBlock text;
    // Entry 0 holds the disc's own title, so the text of track n is entry n, while the read codes
    // count from 0: Entries[3] and codes[2] both belong to track 3.
    text.Entries[0].Title = "Disc text";
    text.Entries[2].Title = "Text two";
    text.Entries[3].Title = "Text three";
    text.Entries[3].Isrc = "TEXTISRC0003";
    TISRCCodes codes;
    codes[2] = "READISRC0003";
    codes[3] = "READISRC0004";

    struct TCase {
        const char* Name;
        bool Text;
        // One title per audio track, so three serve this disc of four: the first goes to track 2.
        // An empty one falls back to CD-Text in the list, but to "Track 3" in the tree, which
        // never shows CD-Text here.
        QStringList Cddb;
        QStringList Titles, Tree, Isrcs;
        QString Disc;
    } cases[] = {
        {"nothing",
         false,
         {},
         {"", "", "", ""},
         {"Track 1", "Track 2", "Track 3", "Track 4"},
         {"---", "---", "READISRC0003", "READISRC0004"},
         ""},
        {"cd-text",
         true,
         {},
         {"", "Text two", "Text three", ""},
         {"Track 1", "Track 2", "Track 3", "Track 4"},
         {"---", "---", "TEXTISRC0003", "READISRC0004"},
         "Disc text"},
        {"cddb over cd-text",
         true,
         {"Song A", "", "Song C"},
         {"", "Song A", "Text three", "Song C"},
         {"Track 1", "Song A", "Track 3", "Song C"},
         {"---", "---", "TEXTISRC0003", "READISRC0004"},
         "Artist / Album"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTrackRowSources s;
        s.Toc = &toc;
        s.Text = c.Text ? &text : nullptr;
        s.CddbTitles = c.Cddb;
        // Set in every case, yet expected only where CDDB titles are present: without them the
        // disc's title comes from CD-Text or stays empty.
        s.CddbDiscTitle = "Artist / Album";
        s.ISRCCodes = &codes;
        const auto rows = BuildTrackRows(s);
        ASSERT_EQ(rows.size(), 4u);
        QStringList titles, tree, isrcs;
        for (const TTrackRow& r : rows) {
            // The split keeps empty parts, so a row without a title still has eight fields and the
            // ISRC stays at index 7.
            const QStringList fields = r.ListText.split('\t');
            ASSERT_EQ(fields.size(), 8);
            titles << fields[1];
            isrcs << fields[7];
            tree << r.TreeText;
        }
        EXPECT_EQ(titles, c.Titles);
        EXPECT_EQ(tree, c.Tree);
        EXPECT_EQ(isrcs, c.Isrcs);
        EXPECT_EQ(DiscTitleText(s), c.Disc);
        EXPECT_FALSE(rows[0].Audio);
        EXPECT_TRUE(rows[3].ListText.contains("\tYes\tYes\t"));
        EXPECT_EQ(rows[3].TreeCells.last(), "Yes");
    }
}

TEST(CDTrackRows, DriveCommandsByStatus) {
    // ISRC, copy, play, stop, previous, next, eject.
    const std::vector<std::vector<bool>> expected = {
        {false, false, false, false, false, false, false}, // 0 not ready
        {true, true, true, false, false, false, true},     // 1 stopped
        {true, true, false, true, true, true, true},       // 2 playing
        {false, false, false, false, false, false, true},  // 3 seeking
        {false, false, false, false, false, false, true},  // 4 paused
        {false, false, false, false, false, false, true},  // 5 door open: the door can be closed
    };
    // The status is also the index into the expected rows, so their order matters.
    for (int status = 0; status <= 5; ++status) {
        const TDriveCommands c = DriveCommands(status);
        EXPECT_EQ((std::vector<bool>{c.ReadISRC, c.Copy, c.Play, c.Stop, c.Prev, c.Next, c.Eject}),
                  expected[std::size_t(status)])
            << "status " << status;
    }
}

namespace {

// Builds a format header cut or zero-padded to the given length, so a case can be too short or
// carry a tail. The byte rate is derived as rate * align, 44100 * 4 = 176400 for 16-bit stereo.
QByteArray FormatBytes(std::uint16_t tag, int channels, int rate, int align, int bits, int cbSize,
                       int length) {
    QByteArray b(length, 0);
    TWaveFormatEx f{tag,
                    std::uint16_t(channels),
                    std::uint32_t(rate),
                    std::uint32_t(rate * align),
                    std::uint16_t(align),
                    std::uint16_t(bits),
                    std::uint16_t(cbSize)};
    std::memcpy(b.data(), &f, std::size_t(std::min<int>(length, sizeof f)));
    return b;
}

} // namespace

TEST(KestrowSettings, StoredWaveFormatIsCheckedBeforeUse) {
    // The 20 bytes are an 18-byte header and 2 extra bytes that it announces. Cut to 18, the
    // header still promises them, so that case is refused.
    const TWaveFormatBytes imaBytes = ImaAdpcmFormat(44100, 2);
    const QByteArray ima(reinterpret_cast<const char*>(imaBytes.data()), qsizetype(imaBytes.size()));
    ASSERT_EQ(ima.size(), 20);
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Taken;
    } cases[] = {
        {"empty", {}, false},
        {"15 bytes", FormatBytes(WAVE_FORMAT_PCM, 2, 44100, 4, 16, 0, 15), false},
        {"pcm 16 bytes", FormatBytes(WAVE_FORMAT_PCM, 2, 44100, 4, 16, 0, 16), true},
        {"pcm 18 bytes", FormatBytes(WAVE_FORMAT_PCM, 1, 22050, 2, 16, 0, 18), true},
        {"pcm 18 bytes, extra size 4", FormatBytes(WAVE_FORMAT_PCM, 1, 22050, 2, 16, 4, 18), false},
        {"ima 18 + 2", ima, true},
        {"ima without its extra bytes", ima.left(18), false},
        {"ima 16 bytes", ima.left(16), false},
        {"no channels", FormatBytes(WAVE_FORMAT_PCM, 0, 44100, 4, 16, 0, 18), false},
        {"unknown codec", FormatBytes(0x1234, 2, 44100, 4, 16, 0, 18), false},
        {"1026 bytes", FormatBytes(0x1234, 2, 44100, 4, 16, 1008, 1026), false},
    };
    for (const auto& c : cases) {
        const TWaveFormatPtr f = StoredWaveFormat(c.Bytes);
        EXPECT_EQ(f != nullptr, c.Taken) << c.Name;
        if (f) {
            // A 16-byte PCM format lacks the extra-size field and comes back as 18 bytes with that
            // field zero. The other accepted formats must come back unchanged.
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.get()), SizeOfWaveFormat(f.get())),
                      c.Bytes.size() == 16 ? c.Bytes + QByteArray(2, 0) : c.Bytes)
                << c.Name;
        }
    }
}
