// The recorder's window playing the generated discs through the libdvdnav player,
// offscreen, on a virtual clock that runs a few times faster than real time.
#include "DiscRig.h"

#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "support/DVDFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>

namespace {

// The state after a play that never started: gsNothing, not the gsStopped of a disc that was
// stopped. Visibility is asked relative to the window, so the result does not depend on whether
// the window itself is shown.
void ExpectStoppedAtFirstPlay(TSolvane& w) {
    EXPECT_EQ(w.DVDGraph.GraphState, gsNothing);
    EXPECT_EQ(w.Label4->text(), "first play");
    EXPECT_TRUE(w.ElPanel2->isVisibleTo(&w));
    EXPECT_TRUE(w.Play1->isEnabled());
    EXPECT_FALSE(w.Stop1->isEnabled());
}

} // namespace

TEST(SolvaneDiscs, TheImagePlaysTitleOneToItsEnd) {
    TDiscRig rig;
    TSolvane& w = rig.Window;
    // Play reads the location when it is triggered, so it has to be set first. The graph state and
    // the volume labels are there on return; everything that needs the disc to run is waited for
    // below.
    w.DVDLocationX = DVDFixture("video.iso");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    EXPECT_EQ(w.Label19->text(), "NumOfVolumes- 1");
    EXPECT_EQ(w.Label22->text(), "NumOfTitles- 3");
    EXPECT_EQ(w.Label21->text(), "DVD Disc Side-Visible A");
    EXPECT_EQ(w.Label10->text(), "Allocated 3");
    ASSERT_TRUE(rig.RunUntil([&] { return w.windowTitle() == "Solvane 1.8 - ZQ Quarvel Studios -SOLVTEST"; }))
        << w.windowTitle().toStdString();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Shows(qRgb(255, 0, 0)); }));
    EXPECT_EQ(w.Label3->text(), "Title: 1");
    EXPECT_EQ(w.Label4->text(), "Loaded Domain");
    EXPECT_EQ(w.MMSlider1->Max(), 6);
    // Each wait goes on from where the last one ended, so the conditions must stand in the order
    // in which the disc meets them. A wait that runs out fails the test at its own line.
    ASSERT_TRUE(rig.RunUntil([&] { return w.Tarnwickx3->Text() == "Chap-2"; }));
    ASSERT_TRUE(rig.RunUntil([&] { return w.mp3dvd->Text() == "00:00:02"; }));
    // Title 1 ends the disc's play: the stop domain resets the window.
    ASSERT_TRUE(rig.RunUntil([&] { return w.DVDGraph.GraphState == gsStopped; }));
    EXPECT_EQ(w.StoppedMarker, 100);
    EXPECT_EQ(w.Label4->text(), "Domain-");
    EXPECT_EQ(w.Tarnwickx3->Text(), "Chap:");
    EXPECT_EQ(w.mp3dvd->Text(), "00:00:00");
    EXPECT_EQ(w.windowTitle(), "Solvane - 1.8 - ZQ Quarvel Studios");
    EXPECT_FALSE(w.VideoWindow->isVisibleTo(&w));
    EXPECT_EQ(w.Label22->text(), "NumOfTitles-");
}

TEST(SolvaneDiscs, NextChapterAndPlayingAgain) {
    TDiscRig rig;
    TSolvane& w = rig.Window;
    // The same player opens a disc folder through its IFO file. The window title then ends at the
    // dash, with no volume name after it.
    w.DVDLocationX = DVDFixture("video/VIDEO_TS/VIDEO_TS.IFO");
    w.Play1->trigger();
    ASSERT_TRUE(rig.RunUntil([&] { return w.Tarnwickx3->Text() == "Chap-1"; }));
    EXPECT_EQ(w.windowTitle(), "Solvane 1.8 - ZQ Quarvel Studios -");
    w.PlayNextChapter();
    TDVDPlaybackLocation at;
    // The navigator is asked directly, without running the clock: the jump to chapter 2 is
    // complete when PlayNextChapter() returns. The label changes only as the disc plays on, so it
    // needs a wait.
    ASSERT_TRUE(w.DVDGraph.Navigator().GetCurrentLocation(at));
    EXPECT_EQ(std::make_pair(at.Title, at.Chapter), std::make_pair(1, 2));
    EXPECT_TRUE(w.TitlesChapters1->menuAction()->isEnabled());
    ASSERT_TRUE(rig.RunUntil([&] { return w.Tarnwickx3->Text() == "Chap-2"; }));

    w.Stop1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsStopped);
    // The address is kept to show that playing after a stop uses the same navigator again and does
    // not create another.
    TDVDNavigator* navigator = &w.DVDGraph.Navigator();
    w.Play1->trigger();
    EXPECT_EQ(&w.DVDGraph.Navigator(), navigator);
    EXPECT_TRUE(w.VideoWindow->isVisibleTo(&w));
    // Both must hold at the same moment: the picture is back and the chapter is 1 again, so the
    // second play starts at the beginning and not at chapter 2, where it was stopped.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Shows(qRgb(255, 0, 0)) && w.Tarnwickx3->Text() == "Chap-1"; }));
    w.Stop1->trigger();
}

TEST(SolvaneDiscs, VolumesThatCannotBeRendered) {
    QTemporaryDir garbage;
    ASSERT_TRUE(QDir(garbage.path()).mkdir("VIDEO_TS"));
    QFile ifo(garbage.path() + "/VIDEO_TS/VIDEO_TS.IFO");
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    // The file exists under the right name but its content is no IFO, so it passes a check for
    // existence and fails only when the disc is opened. It must be closed before that, or the
    // bytes might still be buffered.
    ifo.write(QByteArray(4096, 'x'));
    ifo.close();
    const QString invalid = "The specified DVD volume to be played does not exist!\r\nPlease try again-";
    const QString unknown = "No DVD volume is specified or could not be found-\r\nPlease try again!";
    struct TCase {
        QString Location, Text;
        TMsgDlgType Type;
    };
    for (const TCase& c : std::vector<TCase>{{garbage.path() + "/missing/VIDEO_TS.IFO", invalid, mtError},
                                             {"", unknown, mtWarning},
                                             {ifo.fileName(), invalid, mtError}}) {
        SCOPED_TRACE(c.Location.toStdString());
        TDiscRig rig;
        // The answer has to be ready before Play, which shows the message before it returns. Each
        // case has a rig of its own, so exactly one message is expected.
        rig.Dialogs.Answer(mrOk);
        rig.Window.DVDLocationX = c.Location;
        rig.Window.Play1->trigger();
        ASSERT_EQ(rig.Dialogs.Shown().size(), 1u);
        EXPECT_EQ(rig.Dialogs.Shown()[0].Text, c.Text);
        EXPECT_EQ(rig.Dialogs.Shown()[0].Type, c.Type);
        ExpectStoppedAtFirstPlay(rig.Window);
    }
}

TEST(SolvaneDiscs, AReadErrorShowsItsMessageAndTheWindowResets) {
    TDiscRig rig;
    TSolvane& w = rig.Window;
    rig.Dialogs.Answer(mrOk);
    w.DVDLocationX = DVDFixture("truncated");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    // Play starts normally and the error comes only when reading reaches the damaged part, so the
    // wait is given its own limit instead of the default.
    ASSERT_TRUE(rig.RunUntil([&] { return w.DVDGraph.GraphState == gsStopped; }, 60000));
    ASSERT_EQ(rig.Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(rig.Dialogs.Shown()[0].Text.startsWith("Solvane has experienced an internal error- please"));
    // The label is the one an ordinary stop leaves, not "first play": the disc had been playing,
    // and the window resets as it does at the end of a disc.
    EXPECT_EQ(w.Label4->text(), "Domain-");
    EXPECT_TRUE(w.ElPanel2->isVisibleTo(&w));
}
