// The speed lists of a drive and the names read from its INQUIRY answer.

#include "engine/scsi/DriveScan.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList Texts(const TSpeedList& list) {
    QStringList texts;
    for (const TSpeedEntry& entry : list)
        texts << entry.Text;
    return texts;
}

TEST(SpeedList, ListsMaxTheDrivesOwnMaximumAboveFortyAndTheStandardSpeeds) {
    struct TCase {
        std::int16_t Max;
        QStringList Texts;
    };
    const QStringList all = {"Max", "40x", "30x", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"};
    // A limit drops the standard speeds above it and gets an entry of its own only when it exceeds
    // 40, so 24 starts at 20x with no 24x, while 48 adds 48x. -1 sets no limit and 0 leaves just
    // Max.
    const TCase cases[] = {
        {-1, all},          {24, {"Max", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}},
        {40, all},          {48, QStringList{"Max", "48x"} + all.mid(1)},
        {1, {"Max", "1x"}}, {0, {"Max"}},
    };
    for (const TCase& c : cases) {
        // The stale entry must be gone afterwards, because the builder replaces what the list
        // held.
        TSpeedList list{{"stale", 1}};
        BuildSpeedList(c.Max, list);
        EXPECT_EQ(Texts(list), c.Texts) << c.Max;
    }
    TSpeedList list;
    BuildSpeedList(48, list);
    EXPECT_EQ(list[0].Speed, 0xFFFF);
    EXPECT_EQ(list[1].Speed, 48 * 176);
    EXPECT_EQ(list.back().Speed, 176);
}

TEST(SpeedList, InquiryStringDropsTrailingBlanksAndControlCharacters) {
    // Offsets 16 to 19 hold nothing but blanks and control characters, so that field comes back
    // empty. The field at 29 keeps its two leading blanks.
    const std::uint8_t data[] = "xxxxxxxxTARNWICK\0\t \x01PLEXIFORM  1.0 ";
    EXPECT_EQ(InquiryString(data, 8, 8), "TARNWICK");
    EXPECT_EQ(InquiryString(data, 16, 4), "");
    EXPECT_EQ(InquiryString(data, 20, 11), "PLEXIFORM");
    EXPECT_EQ(InquiryString(data, 29, 6), "  1.0");
}

} // namespace
