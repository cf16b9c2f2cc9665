// The CD explorer driven as a user drives it, through its pop-up menu, over emulated
// readers: grabs of pressed and recorded discs sized against cd-info, the selection totals,
// a cancelled grab, the track browser at a row's start and a rip of the selected rows.

#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/CDExplorerTypes.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackBrowser.h"
#include "engine/sectors/Calculations.h"
#include "engine/status/Status.h"
#include "support/BurnRig.h"
#include "support/CueDisc.h"
#include "support/DiscImages.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/RecordedDisc.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// One list row reduced to what the tests compare. The defaulted equality covers all four members,
// so a wrong time text fails a comparison even when the sector count is right.
struct TRow {
    std::int32_t Sectors;
    QString Time;
    std::int64_t Bytes;
    int Boundary;
    bool operator==(const TRow&) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TRow. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const TRow& r, std::ostream* os) {
    *os << r.Sectors << " " << r.Time.toStdString() << " " << r.Bytes << " " << r.Boundary;
}

class Explorer : public ::testing::Test {
protected:
    // The global browser pointer is aimed at the fixture's own window, so the explorer's menu
    // action opens a browser the test can inspect.
    explicit Explorer(const QStringList& drives = {"reader"}) : Rig(drives) {
        Form.show();
        TrackBrowserForm = &Browser;
    }
    // The destructor body runs before the members are destroyed, so the global is cleared while
    // Browser still exists and is not left dangling between tests.
    ~Explorer() override { TrackBrowserForm = nullptr; }

    // "Grab Table of Contents (TOC)" from the pop-up menu; in the grabber the method, then
    // "Grab" (or "Cancel").
    void Grab(const QString& method = "TOC Full", bool cancel = false) {
        // The handler has to be in place before the menu action is triggered, because the clicks
        // inside the grabber come from it. Fired() then proves that the grabber really opened.
        TWhenNamedShown act("TOCSelectorForm", [&](QWidget* window) {
            auto* grabber = static_cast<TTOCSelectorForm*>(window);
            grabber->TOCMethodComboBox->setCurrentText(method);
            Click(grabber, cancel ? "CancelBtn" : "GrabBtn");
        });
        Trigger(&Form, "GrabTOC1");
        EXPECT_TRUE(act.Fired());
    }
    QTreeWidget* List() { return Form.ListView1; }
    // Returns a reference to the row's own data, not a copy. topLevelItem() gives null past the
    // end, so check the row count before asking for a fixed row.
    TTrackData& Data(int row) { return *TrackDataOf(List()->topLevelItem(row)); }
    // Mixes two sources: counts, bytes and boundary come from the track data, the time from column
    // 6 as displayed. Column 5 is checked against the data on the way, so every call also verifies
    // the displayed sector counts.
    std::vector<TRow> Rows() {
        std::vector<TRow> rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            const TTrackData& t = Data(i);
            QTreeWidgetItem* item = List()->topLevelItem(i);
            EXPECT_EQ(item->text(5), QString::number(t.SectorCount));
            rows.push_back({t.SectorCount, item->text(6), t.ByteSize, t.Boundary});
        }
        return rows;
    }
    // Clearing first makes the selection exactly the given rows, whatever an earlier call left
    // selected.
    void Select(const std::vector<int>& rows) {
        List()->clearSelection();
        for (int row : rows)
            List()->topLevelItem(row)->setSelected(true);
    }
    QString Panel(int i) const { return Form.StatusBar1Panels[i]->text(); }
    QString Bottom(int i) const { return Form.BottomStatusBarPanels[i]->text(); }

    // Members are destroyed in reverse order: Form and the other windows go first, then the
    // emulated drives of Rig, and Sleeper last. Keep the windows declared after Rig.
    TFakeSleeper Sleeper;
    TBurnRig Rig;
    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    TStatusForm Status;
    TTrackBrowserForm Browser;
    TCDExplorerForm Form;
};

// Builds the expected row from a length. The cast comes before the multiplication so that the
// product is 64-bit; 200 sectors of 2352 bytes give 470,400.
TRow Sized(std::int32_t sectors, int sectorSize, int boundary) {
    return {sectors, FramesToText(sectors), std::int64_t(sectors) * sectorSize, boundary};
}

// Boundaries: the first row; a mode change in the middle; none for the last row, though
// its mode changes.
TEST_F(Explorer, RowsAreSizedAsCdInfoListsTheTracks) {
    if (!HaveTool("cd-info"))
        GTEST_SKIP() << "cd-info missing";
    TCueDiscLayout layout;
    layout.Tracks = {CueData(300), CueAudio(450), CueAudio(225), CueData(320)};
    layout.Tracks[1].Index0Frames = 150;
    const TCueDisc disc = MakeCueDisc(Dir.path(), layout);
    // The expected lengths are differences between the starts cd-info lists, so an independent
    // tool decides how the gap before the second track is counted.
    const std::vector<TListedTrack> listed = CdInfoTracks(disc.Cue);
    // Four tracks need five entries: length(i) reads entry i + 1, and the last one, the lead-out,
    // closes track 4. The ASSERT keeps those reads in range.
    ASSERT_EQ(listed.size(), 5u);
    auto length = [&](int i) { return listed[std::size_t(i) + 1].Lsn - listed[std::size_t(i)].Lsn; };
    const std::vector<TRow> expected = {Sized(length(0), 2048, 1), Sized(length(1), 2352, 1),
                                        Sized(length(2), 2352, 0), Sized(length(3), 2048, 0)};
    Rig.InsertPressedDisc(disc.Cue);
    // The disc has a single session, so both methods must give the same rows. The second pass also
    // shows that a new grab replaces the old rows, since the count stays at 4.
    for (const QString method : {"TOC Full", "TOC"}) {
        SCOPED_TRACE(method.toStdString());
        Grab(method);
        ASSERT_EQ(List()->topLevelItemCount(), 4);
        EXPECT_EQ(Rows(), expected);
        EXPECT_EQ(Form.DiscTypeLabel->text(), "Disc Type: CD-DA or CD-ROM");
        EXPECT_EQ(Bottom(0), "Total Sectors:  " + QString::number(listed[4].Lsn));
        EXPECT_EQ(Bottom(1), "Total Time:  " + FramesToText(listed[4].Lsn));
        EXPECT_EQ(Panel(0), "0/4 Track(s) Selected");
        // Sizing again changes nothing.
        Form.ComputeTrackSizes();
        EXPECT_EQ(Rows(), expected);
    }
}

// With the full TOC, the last track of the first session ends at that session's lead-out;
// the track TOC knows no lead-out but the disc's, so it runs on to the next session.
TEST_F(Explorer, ASessionsLastTrackEndsAtItsOwnLeadOutWithTheFullTOC) {
    Rig.InsertDisc(
        MakeRecordedDisc({{{RecordedAudio(300), RecordedAudio(200)}}, {{RecordedData(400)}}}, false));
    Grab("TOC Full");
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Rows(), (std::vector<TRow>{Sized(Data(1).StartLBA - Data(0).StartLBA, 2352, 1),
                                         Sized(200, 2352, 1), Sized(400, 2048, 0)}));
    Grab("TOC");
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    // The 11400 sectors between the end of the first session's audio and the next session's track
    // now count towards row 1: 11600 sectors instead of the 200 found with the full TOC.
    EXPECT_EQ(Data(2).StartLBA - Data(1).StartLBA, 200 + 11400);
    EXPECT_EQ(Data(1).SectorCount, Data(2).StartLBA - Data(1).StartLBA);
    EXPECT_EQ(Data(1).Boundary, 1);
    EXPECT_EQ(Data(2).SectorCount, 400);
}

TEST_F(Explorer, TotalsTheSelectedRows) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({1000, 1000, 1000, 500}));
    Rig.InsertPressedDisc(disc.Cue);
    // Nothing to browse or rip yet.
    Dialogs.Answer(mrOk);
    Dialogs.Answer(mrOk);
    // Each of these two actions raises one message, which takes one of the answers queued above;
    // the texts are then checked in the order of the actions.
    Trigger(&Form, "BrowseTrack1");
    Trigger(&Form, "RipSelectedTracks1");
    EXPECT_EQ(Dialogs.Texts(), (QStringList{"No tracks have been selected",
                                            "No tracks have been selected.  Remember you can multi-select "
                                            "tracks by using CTRL+click and SHIFT+Click."}));
    EXPECT_FALSE(Get<QAction>(&Form, "MakeCueBinDiskImage1")->isEnabled());
    EXPECT_EQ(Panel(0), "");
    Grab();
    Select({0, 1, 2});
    EXPECT_EQ(Panel(0), "3/4 Track(s) Selected");
    EXPECT_EQ(Panel(1), "3000 sectors");
    EXPECT_EQ(Panel(2), "7 MB"); // 7,056,000 bytes
    EXPECT_EQ(Form.FSelectedSectors, 3000);
    // The totals are recomputed for each selection, not accumulated: 500 sectors here, not 3500.
    Select({3});
    EXPECT_EQ(Panel(0), "1/4 Track(s) Selected");
    EXPECT_EQ(Panel(1), "500 sectors");
    EXPECT_EQ(Panel(2), "1 MB"); // 1,176,000 bytes
    Dialogs.Clear();
}

class ExplorerOfTwoDrives : public Explorer {
protected:
    // TEST_F needs a fixture that can be built without arguments, so the second drive is passed on
    // by this derived class.
    ExplorerOfTwoDrives() : Explorer({"reader", "reader"}) {}
};

// The disc is in the second drive, the first one's tray is empty. A grab cancelled, or
// one that failed on the empty drive and was then cancelled, leaves the explorer on the
// drive, rows and totals it had; a rip then copies the disc's tracks.
TEST_F(ExplorerOfTwoDrives, AGrabThatReadNothingLeavesTheExplorerAsItWas) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({300, 200}));
    Rig.InsertPressedDisc(disc.Cue, 1);
    // Clicks the buttons in the order given, all within one showing of the grabber. A grab that
    // fails leaves the window open, which is why that case needs "CancelBtn" as a second click.
    const auto grab = [&](int drive, const QStringList& buttons) {
        TWhenNamedShown act("TOCSelectorForm", [&](QWidget* window) {
            auto* grabber = static_cast<TTOCSelectorForm*>(window);
            grabber->DriveComboBox->setCurrentIndex(drive);
            for (const QString& button : buttons)
                Click(grabber, button);
        });
        Trigger(&Form, "GrabTOC1");
        EXPECT_TRUE(act.Fired());
    };
    grab(1, {"GrabBtn"});
    Select({1});
    const std::vector<TRow> sized = Rows();
    ASSERT_EQ(sized.size(), 2u);
    // The baseline for the comparison after the two fruitless grabs. The 200 selected sectors are
    // 470,400 bytes, which the panel shows as "0 MB".
    const QStringList shown = {
        Form.DiscTypeLabel->text(), Bottom(0), Bottom(1), Panel(0), Panel(1), Panel(2)};
    EXPECT_EQ(shown,
              (QStringList{"Disc Type: CD-DA or CD-ROM", "Total Sectors:  " + QString::number(disc.LeadOut),
                           "Total Time:  " + FramesToText(disc.LeadOut), "1/2 Track(s) Selected",
                           "200 sectors", "0 MB"}));
    ASSERT_EQ(Form.FDrive.Target, 1);

    grab(0, {"CancelBtn"});
    Dialogs.Answer(mrOk);
    grab(0, {"GrabBtn", "CancelBtn"});
    // Exactly one message is expected, from the empty drive; the plain cancel before it must raise
    // none.
    EXPECT_EQ(Dialogs.Texts(),
              QStringList{"Test Unit Ready failed - Please make sure a CD is in your drive"});
    EXPECT_EQ(Form.FDrive.Target, 1);
    EXPECT_EQ(Rows(), sized);
    EXPECT_EQ((QStringList{Form.DiscTypeLabel->text(), Bottom(0), Bottom(1), Panel(0), Panel(1), Panel(2)}),
              shown);

    Dialogs.AnswerFile(Dir.filePath("after.iso"));
    TWhenNamedShown rip("TrackRipperOptionsForm", [&](QWidget* window) {
        auto* options = static_cast<TTrackRipperOptionsForm*>(window);
        options->AudioComboBox->setCurrentText("Pcm");
        Click(options, "OKBtn");
    });
    // Nothing is selected again here: row 1 is still selected from before the fruitless grabs, so
    // track 2 is what gets copied, from the second drive.
    Trigger(&Form, "RipSelectedTracks1");
    EXPECT_TRUE(rip.Fired());
    ASSERT_TRUE(Status.FCloseAllowed);
    EXPECT_EQ(Status.LogLines().last(), "Copy successful");
    EXPECT_TRUE(ReadAll(Dir.filePath("after T02 Audio 2352.pcm")) == disc.Slice(disc.Starts[1], 200));
    Click(&Status, "OKButton");
}

TEST_F(Explorer, BrowseTrackOpensTheBrowserAtTheRowsStart) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({300, 200, 100}));
    Rig.InsertPressedDisc(disc.Cue);
    Grab();
    // Row 2 is named first, yet the browser must open at row 1: the topmost selected row counts,
    // not the order of selection.
    Select({2, 1});
    // No track starts at -1 here, so the comparison below fails if the handler never ran.
    std::int64_t shownAt = -1;
    TWhenShown act(&Browser, [&] {
        shownAt = Browser.CurrentSector();
        Browser.close();
    });
    Trigger(&Form, "BrowseTrack1");
    EXPECT_TRUE(act.Fired());
    EXPECT_EQ(shownAt, disc.Starts[1]);
    EXPECT_EQ(Browser.FDrive.Target, Form.FDrive.Target);
    EXPECT_EQ(Browser.FDrive.ProductID, "EMULATED CD-ROM");
}

// The selected rows are ripped whole, the explorer hidden meanwhile.
TEST_F(Explorer, RipsTheSelectedRowsEndToEnd) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({60, 45, 30}));
    Rig.InsertPressedDisc(disc.Cue);
    Grab();
    Select({0, 2});
    // The name is cut at its first dot: "b.c.iso" gives files starting with "b", not "b.c".
    Dialogs.AnswerFile(Dir.filePath("b.c.iso"));
    bool explorerHidden = false;
    TWhenNamedShown act("TrackRipperOptionsForm", [&](QWidget* window) {
        auto* options = static_cast<TTrackRipperOptionsForm*>(window);
        options->AudioComboBox->setCurrentText("Pcm");
        Click(options, "OKBtn");
        // Sampled inside the handler because the explorer is visible again by the end of the test.
        explorerHidden = !Form.isVisible();
    });
    Trigger(&Form, "RipSelectedTracks1");
    EXPECT_TRUE(act.Fired());
    EXPECT_TRUE(explorerHidden);
    ASSERT_TRUE(Status.FCloseAllowed);
    EXPECT_EQ(Status.LogLines().last(), "Copy successful");
    EXPECT_EQ(ReadAll(Dir.filePath("b T01 Audio 2352.pcm")), disc.Slice(disc.Starts[0], 60));
    EXPECT_EQ(ReadAll(Dir.filePath("b T03 Audio 2352.pcm")), disc.Slice(disc.Starts[2], 30));
    // File numbers follow the track, not the position in the selection: rows 0 and 2 give T01 and
    // T03, and T02 must not appear.
    EXPECT_FALSE(QFile::exists(Dir.filePath("b T02 Audio 2352.pcm")));
    Click(&Status, "OKButton");
    EXPECT_TRUE(Form.isVisible());
}

} // namespace
