/*
 * Checks the playlist model and its file format. The model tests fill a TPlaylist through Append,
 * change it, and compare captions, keys, order and total time with expected values. The format
 * tests send items through EncodePlaylistItems and DecodePlaylistItems and compare the two ends,
 * then feed in altered or damaged bytes. Each test builds its own lists, so no state passes
 * between them.
 */
#include "mainwindow/Playlist.h"
#include "mainwindow/PlaylistFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
QStringList Captions(const TPlaylist& list) {
    QStringList out;
    for (const TPlaylistItem& item : list.Items())
        out << item.Caption;
    return out;
}
QStringList Keys(const TPlaylist& list) {
    QStringList out;
    for (const TPlaylistItem& item : list.Items())
        out << item.Cells[pcIndex];
    return out;
}
} // namespace

TEST(Playlist, BudgetsAtTheirEdges) {
    struct TCase {
        std::int64_t Total;
        bool Disc80;
        std::int64_t Gauge1, Gauge2;
        const char* Remaining;
    };
    // Times are milliseconds: the smaller disc's limit is 73 minutes, 73 * 60 * 1000 = 4380000,
    // and the larger one's is 79 minutes, 4740000. Reaching a limit exactly leaves zero, and one
    // more gives OVERTIME. For 4380001 on the larger disc, 4740000 - 4380001 = 359999, shown as
    // 5:59.999. Gauge1 stops at 4380000 for both discs, while Gauge2 on the larger disc stops at
    // 4740000.
    const TCase cases[] = {
        {0, false, 0, 0, "DD74]-1:13:00.000"},
        {4380000, false, 4380000, 4380000, "DD74]-0:00.000"},
        {4380001, false, 4380000, 4380001, "DD74]-OVERTIME"},
        {0, true, 0, 0, "DD80]-1:19:00.000"},
        {4380001, true, 4380000, 4380001, "DD80]-5:59.999"},
        {4740000, true, 4380000, 4740000, "DD80]-0:00.000"},
        {4740001, true, 4380000, 4740000, "DD80]-OVERTIME"},
    };
    for (const TCase& c : cases) {
        TBudgetView v = BudgetView(c.Total, c.Disc80);
        EXPECT_EQ(v.Gauge1, c.Gauge1) << c.Total;
        EXPECT_EQ(v.Gauge2, c.Gauge2) << c.Total;
        EXPECT_EQ(v.Remaining, c.Remaining) << c.Total;
    }
}

TEST(Playlist, CaptionsKeysAndTotalsThroughEdits) {
    TPlaylist list;
    list.Append("/m/a.b.mp3", 1000, "A");
    list.Append("/m/b.mp3", 2000, "[notag]");
    EXPECT_EQ(Captions(list), QStringList({"1. a.b", "2. b"}));
    EXPECT_EQ(Keys(list), QStringList({"0", "1"}));
    EXPECT_EQ(list.Item(0).Cells[pcTime], "0:01.000");

    // A new key is one more than the largest, so keys stay unique after deletes.
    list.Remove({0});
    list.Append("/m/c.mp3", 4000, "C");
    EXPECT_EQ(Keys(list), QStringList({"1", "2"}));
    EXPECT_EQ(list.TotalTime(), 6000);
    // FindKey turns a key into a row: key 2 now stands in row 1, and the removed key 0 gives -1.
    EXPECT_EQ(list.FindKey(2), 1);
    EXPECT_EQ(list.FindKey(0), -1);
    list.Renumber();
    EXPECT_EQ(Captions(list), QStringList({"1. b", "2. c"}));

    // Exactly the rows named go, whatever their converted copies are called.
    list.Item(0).Cells[pcConverted] = "/tmp/delete me.mp3";
    list.Append("/m/d.mp3", 8000, "D");
    // Row 2 is named twice and row 7 does not exist. Only D goes, and its 8000 comes off the total
    // once: 14000 - 8000 = 6000.
    list.Remove({2, 2, 7});
    EXPECT_EQ(Keys(list), QStringList({"1", "2"}));
    EXPECT_EQ(list.TotalTime(), 6000);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TotalTime(), 0);
}

TEST(Playlist, MoveAndSort) {
    struct TCase {
        int From, To;
        const char* Order;
    };
    // To is the row the item has after the move: taking a out of abcd gives bcd, and putting it at
    // row 2 gives bcad. A To of 4 or a From of -1 lies outside the four rows and changes nothing.
    const TCase moves[] = {{0, 2, "bcad"}, {3, 0, "dabc"}, {1, 2, "acbd"},
                           {0, 0, "abcd"}, {0, 4, "abcd"}, {-1, 0, "abcd"}};
    for (const TCase& c : moves) {
        TPlaylist list;
        for (const char* name : {"a", "b", "c", "d"})
            list.Append(QString("/m/%1.mp3").arg(name), 1, "");
        list.Move(c.From, c.To);
        QString order;
        for (const TPlaylistItem& item : list.Items())
            order += ItemName(item.Path());
        EXPECT_EQ(order, c.Order) << c.From << "->" << c.To;
    }

    TPlaylist list;
    list.Append("/m/b.mp3", 300, "Zed");
    list.Append("/m/a.mp3", 100, "Abe");
    list.Append("/m/c.mp3", 200, "Abe");
    // Column 0 sorts by the name and not by the numbered caption: as text "1. b" would come before
    // "2. a", yet a, with key 1, comes first.
    list.Sort(0, true);
    EXPECT_EQ(Keys(list), QStringList({"1", "0", "2"}));
    list.Sort(1, false);
    EXPECT_EQ(Keys(list), QStringList({"0", "2", "1"}));
    list.Sort(2, true); // stable: equal artists keep their order
    EXPECT_EQ(Keys(list), QStringList({"2", "1", "0"}));
}

TEST(PlaylistFile, RoundTripsEveryField) {
    TPlaylist list;
    list.Append("/music/tab\there/new\nline \\ é.mp3", 4380001, "Art\tist");
    list.Append("/music/two.mp3", 0, "[notag]");
    list.Item(0).CheckShown = true;
    list.Item(0).Checked = true;
    list.Item(0).ImageIndex = imgStored;
    list.Item(1).Cells[pcConverted] = "/w/two normalised.mp3";
    list.Item(1).Caption = "";
    // A field that begins with a zero-width no-break space (twice: one more than a
    // byte-order mark) keeps it.
    list.Append("/music/three.mp3", 1000, QString(2, QChar(0xFEFF)) + "Artist");
    // Tabs part the fields and line ends part the items, so a tab, line end or backslash inside a
    // path or artist has to be escaped to come back unchanged.
    auto back = DecodePlaylistItems(EncodePlaylistItems(list.Items()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, list.Items());
    // One line per item after the format line.
    EXPECT_EQ(EncodePlaylistItems(list.Items()).count('\n'), 4);
}

TEST(PlaylistFile, ReadsByteOrderMarksAndCrlfLineEndsLikeThePlainFile) {
    TPlaylist list;
    list.Append("/music/a.mp3", 86400000, "A"); // a day, the longest item
    list.Append("/music/b.mp3", 0, "B");
    const QByteArray plain = EncodePlaylistItems(list.Items());
    QByteArray crlf = plain;
    crlf.replace("\n", "\r\n");
    const std::pair<const char*, QByteArray> cases[] = {
        {"CRLF", crlf},
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"both", "\xEF\xBB\xBF" + crlf},
        {"no line end after the last item", plain.chopped(1)},
    };
    for (const auto& [name, data] : cases) {
        QString error;
        const auto items = DecodePlaylistItems(data, &error);
        ASSERT_TRUE(items) << name << ": " << error.toStdString();
        EXPECT_EQ(*items, list.Items()) << name;
    }
}

TEST(PlaylistFile, RefusesForeignAndDamagedFiles) {
    const QByteArray head = "MP3 Tarnwick Burn item list\t1\n";
    // Ten fields parted by tabs. The fifth is the length in milliseconds and the sixth the key;
    // the empty seventh still needs its tab; the eighth and ninth are flags of 0 or 1; the last is
    // the image index, where 3 is accepted and 4 is not.
    const QByteArray good = "1. a\t0:01.000\tA\t/a.mp3\t1000\t0\t\t0\t0\t3\n";
    ASSERT_TRUE(DecodePlaylistItems(head + good));
    EXPECT_EQ(DecodePlaylistItems(head)->size(), 0u);
    // The intact line loads above, so a refusal here comes from the damage. The largest 64-bit key
    // is refused because the next Append would need a key one higher. A damaged second item
    // refuses the whole file, not just that item.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"other format", "#EXTM3U\n/a.mp3\n"},
        {"newer version", "MP3 Tarnwick Burn item list\t2\n" + good},
        {"field missing", head + "1. a\t0:01.000\tA\t/a.mp3\t1000\t0\t0\t0\t3\n"},
        {"bad flag", head + "1. a\t0:01.000\tA\t/a.mp3\t1000\t0\t\t2\t0\t3\n"},
        {"bad image", head + "1. a\t0:01.000\tA\t/a.mp3\t1000\t0\t\t0\t0\t4\n"},
        {"bad length", head + "1. a\t0:01.000\tA\t/a.mp3\tlong\t0\t\t0\t0\t3\n"},
        {"bad key", head + "1. a\t0:01.000\tA\t/a.mp3\t1000\tx\t\t0\t0\t3\n"},
        {"bad escape", head + "1. a\\\t0:01.000\tA\t/a.mp3\t1000\t0\t\t0\t0\t3\n"},
        {"damaged second item", head + good + "1. a\t0:01.000\n"},
        {"negative length", head + "1. a\t0:-05.000\tA\t/a.mp3\t-5000\t0\t\t0\t0\t3\n"},
        {"length over a day", head + "1. a\t1:00:00:00.001\tA\t/a.mp3\t86400001\t0\t\t0\t0\t3\n"},
        {"lengths whose sum overflows", head + "1. a\t0\tA\t/a.mp3\t9223372036854775807\t0\t\t0\t0\t3\n" +
                                            "2. b\t0\tA\t/b.mp3\t9223372036854775807\t1\t\t0\t0\t3\n"},
        {"key whose successor overflows",
         head + "1. a\t0:01.000\tA\t/a.mp3\t1000\t9223372036854775807\t\t0\t0\t3\n"},
        {"negative key", head + "1. a\t0:01.000\tA\t/a.mp3\t1000\t-1\t\t0\t0\t3\n"},
    };
    for (const auto& [name, data] : cases) {
        QString error;
        EXPECT_FALSE(DecodePlaylistItems(data, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}
