/*
 * Checks the arithmetic of a disc layout without any image on disk, first on TLayoutModel alone
 * and then through TLayoutListView and the labels attached to it. Tracks are made in memory with
 * chosen sector counts and gaps, added row by row, and the resulting pregaps, column texts and
 * totals are compared. Times read mm:ss:ff at 75 sectors a second, so 150 sectors show as
 * 00:02:00. Adding a track may raise its pregap, so the expected totals hold more sectors than the
 * tests passed in.
 */
#include "engine/layout/LayoutListView.h"

#include "support/QtPrinters.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {
// index0 is the length of an INDEX 00 that lies inside the given sectors, not on top of them: 1000
// sectors with index0 100 leave 900 for INDEX 01. The default of -1 means no INDEX 00, while 0
// would still make an empty one.
std::unique_ptr<TTrackImageData> Track(const QString& mode, int sectors, int pregap = 0, int index0 = -1,
                                       int postgap = 0) {
    auto t = std::make_unique<TTrackImageData>();
    t->FileName = "/discs/" + mode + ".bin";
    t->Mode = mode;
    t->SectorSize = 2352;
    t->SectorCount = sectors;
    t->DataSize = std::int64_t(sectors) * 2352;
    t->Pregap = pregap;
    t->Postgap = postgap;
    if (index0 >= 0) {
        t->HasIndex0 = 1;
        // The first three values are index number, start and length, the start counted from the
        // beginning of the track.
        t->Indexes[0] = {0, 0, index0, 0};
        t->Indexes[1] = {1, index0, sectors - index0, 0};
        t->IndexCount = 2;
    } else {
        t->Indexes[0] = {1, 0, sectors, 0};
        t->IndexCount = 1;
    }
    return t;
}

struct TRowSpec {
    const char* mode;
    int pregap, index0;
};
} // namespace

// On the first track, and wherever the mode differs from the row before, pregap and INDEX 00
// together must reach 150 sectors. An INDEX 00 of 100 thus gets a pregap of 50, one of 200 gets 0,
// and a pregap of 300 stays. Between equal modes the pregap is left alone, even at 10.
TEST(Layout, PregapRule) {
    struct {
        const char* name;
        std::vector<TRowSpec> rows;
        std::vector<int> pregaps;
        std::vector<int> modeChanged;
        // The column shows pregap plus INDEX 00, so a pregap of 0 with an INDEX 00 of 200 reads
        // 00:02:50.
        std::vector<const char*> pregapTexts;
    } cases[] = {
        {"single audio track", {{"Audio", 0, -1}}, {150}, {1}, {"00:02:00"}},
        {"audio, audio, data",
         {{"Audio", 0, -1}, {"Audio", 0, -1}, {"Mode1", 0, -1}},
         {150, 0, 150},
         {1, 0, 1},
         {"00:02:00", "00:00:00", "00:02:00"}},
        {"same data mode",
         {{"Mode1", 0, -1}, {"Mode1", 10, -1}},
         {150, 10},
         {1, 0},
         {"00:02:00", "00:00:10"}},
        {"index 0 of 100 at a mode change",
         {{"Mode1", 0, -1}, {"Audio", 0, 100}},
         {150, 50},
         {1, 1},
         {"00:02:00", "00:02:00"}},
        {"index 0 long enough",
         {{"Audio", 0, 150}, {"Mode2", 0, 200}},
         {0, 0},
         {1, 1},
         {"00:02:00", "00:02:50"}},
        {"long pregap kept", {{"Audio", 300, -1}}, {300}, {1}, {"00:04:00"}},
        {"mode names are case-sensitive",
         {{"Audio", 0, -1}, {"audio", 0, -1}},
         {150, 150},
         {1, 1},
         {"00:02:00", "00:02:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutModel model;
        for (const TRowSpec& r : c.rows)
            model.AddTrack(Track(r.mode, 1000, r.pregap, r.index0));
        // UpdateLayout is not called first: the rule must already hold once the tracks are added.
        for (int row = 0; row < model.RowCount(); ++row) {
            EXPECT_EQ(model.Track(row).Pregap, c.pregaps[std::size_t(row)]) << row;
            EXPECT_EQ(model.Track(row).ModeChanged, c.modeChanged[std::size_t(row)]) << row;
            EXPECT_EQ(model.ColumnTexts(row)[2], c.pregapTexts[std::size_t(row)]) << row;
        }
    }
}

TEST(Layout, RowTextsAndTotals) {
    TLayoutModel model;
    EXPECT_EQ(model.ColumnCaptions(),
              (QStringList{"Track #", "Mode / Sector Size", "Pregap Time", "Track Time", "Postgap Time",
                           "Total Time", "Source Filename"}));
    model.UpdateLayout();
    EXPECT_EQ(model.SectorStatusText(), "Sectors:  0 (Selected)  0 (Total)");
    EXPECT_EQ(model.TimeStatusText(), "Time:  00:00:00 (Selected)  00:00:00 (Total)");
    EXPECT_EQ(model.DiscTypeLabelText(), "DiscType: CD-DA or CD-ROM");

    model.AddTrack(Track("Audio", 4500));              // pregap raised to 150
    model.AddTrack(Track("Mode1", 1000, 0, 100, 150)); // pregap 50 + index 0 of 100, postgap 150
    EXPECT_EQ(model.ColumnTexts(0), (QStringList{"1", "Audio / 2352", "00:02:00", "01:00:00", "00:00:00",
                                                 "01:02:00", "Audio.bin"}));
    // Track time covers all 1000 sectors (13 × 75 + 25), INDEX 00 included, and the pregap column
    // counts those 100 again. The time columns therefore don't add up to the total, which is 50 +
    // 1000 + 150 = 1200 sectors.
    EXPECT_EQ(model.ColumnTexts(1), (QStringList{"2", "Mode1 / 2352", "00:02:00", "00:13:25", "00:02:00",
                                                 "00:16:00", "Mode1.bin"}));
    // Data sectors leave out INDEX 00, hence 900 for the second track.
    EXPECT_EQ(model.DataSectors, 4500 + 900);
    EXPECT_EQ(model.TotalSectors, 150 + 4500 + 50 + 1000 + 150);
    EXPECT_EQ(model.SelectedTotalSectors, 0);

    model.SetSelected(1, true);
    // On the bare model the test recomputes the totals itself after selecting; the list view
    // further down does so on selection.
    model.UpdateTotals();
    EXPECT_EQ(model.SelectedDataSectors, 900);
    EXPECT_EQ(model.SelectedTotalSectors, 1200);
    EXPECT_EQ(model.SectorStatusText(), "Sectors:  1200 (Selected)  5850 (Total)");
    EXPECT_EQ(model.TimeStatusText(), "Time:  00:16:00 (Selected)  01:18:00 (Total)");

    std::vector<TTrackImageData> snapshot = model.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    model.Track(0).Pregap = 999;
    EXPECT_EQ(snapshot[0].Pregap, 150); // a copy, not a view
}

TEST(Layout, ListViewKeepsLabelsTotalsAndTrackNumbers) {
    TLayoutListView view;
    QLabel discType, sectors, time;
    view.DiscTypeLabel = &discType;
    view.SectorStatusPanel = &sectors;
    view.TimeStatusPanel = &time;

    view.AddTrack(Track("Audio", 750));
    view.AddTrack(Track("Mode2", 750));
    view.AddTrack(Track("Audio", 750));
    EXPECT_EQ(view.DiscType(), "CD-ROM XA");
    EXPECT_EQ(discType.text(), "DiscType: CD-ROM XA");
    // Each of the three rows changes mode, so each counts 150 + 750 = 900 sectors.
    EXPECT_EQ(sectors.text(), "Sectors:  0 (Selected)  2700 (Total)");

    // Selecting rows updates the totals at once.
    view.topLevelItem(1)->setSelected(true);
    view.topLevelItem(2)->setSelected(true);
    EXPECT_EQ(sectors.text(), "Sectors:  1800 (Selected)  2700 (Total)");
    EXPECT_EQ(time.text(), "Time:  00:24:00 (Selected)  00:36:00 (Total)");

    // Deleting the Mode 2 row: the type returns after updating; numbers stay as given.
    view.DeleteRow(1);
    EXPECT_EQ(sectors.text(), "Sectors:  900 (Selected)  1800 (Total)");
    view.UpdateLayout();
    EXPECT_EQ(discType.text(), "DiscType: CD-DA or CD-ROM");
    EXPECT_EQ(view.topLevelItem(1)->text(0), "3");
    EXPECT_EQ(view.topLevelItem(1)->text(2), "00:02:00"); // a raised pregap is kept

    view.AddTrack(Track("Mode1", 75));
    // The deletion left a gap in the numbering, so the new row's number repeats the 3 already in
    // use.
    EXPECT_EQ(view.topLevelItem(2)->text(0), "3"); // the row count when added
    view.MoveRow(2, 0);
    view.UpdateLayout();
    QStringList numbers;
    for (int row = 0; row < view.topLevelItemCount(); ++row)
        numbers << view.topLevelItem(row)->text(0);
    EXPECT_EQ(numbers, (QStringList{"3", "1", "3"}));
    EXPECT_EQ(view.Model().Track(0).Mode, "Mode1");
    EXPECT_EQ(view.topLevelItem(0)->text(1), "Mode1 / 2352");
    // The audio row selected earlier was pushed down from row 1, and its selection went with it.
    EXPECT_TRUE(view.topLevelItem(2)->isSelected());

    view.ClearRows();
    view.UpdateLayout();
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(time.text(), "Time:  00:00:00 (Selected)  00:00:00 (Total)");
}
