// The video in its own window FormX: on the scripted navigator, and with the generated
// menu disc played through the libdvdnav player.
#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/DVDXS.h"
#include "support/DVDFixtures.h"
#include "support/Gui.h"
#include "support/Mouse.h"

#include "DiscRig.h"
#include "RecorderRig.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
void PlayOnTheFake(TRecorderWindow& w) {
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    ASSERT_TRUE(w.FullScreen1->menuAction()->isEnabled());
    w.ClearTimeline();
}

void ExpectVideoInTheMainWindow(TSolvane& w, QWidget* video) {
    EXPECT_EQ(video->parentWidget(), w.VideoWindow);
    EXPECT_TRUE(video->isVisibleTo(&w));
    EXPECT_EQ(video->size(), w.VideoWindow->size());
    EXPECT_FALSE(w.ElPanel2->isVisibleTo(&w));
}
} // namespace

TEST(SolvaneFullScreen, TheVideoGoesToFormXAndComesBackWhenItCloses) {
    TRecorderWindow w;
    TFormX formX(w);
    EXPECT_EQ(FormX, &formX);
    EXPECT_EQ(formX.windowTitle(), "Solvane - VideoX Screen");
    EXPECT_EQ(formX.size(), QSize(696, 480));
    EXPECT_FALSE(formX.testAttribute(Qt::WA_QuitOnClose));
    w.show();
    PlayOnTheFake(w);
    QWidget* video = w.Fake->VideoWindow();
    ExpectVideoInTheMainWindow(w, video);

    ASSERT_EQ(w.ViewMovieFullScreen1->shortcut(), QKeySequence(Qt::Key_F2));
    w.ViewMovieFullScreen1->trigger();
    EXPECT_TRUE(formX.isVisible());
    EXPECT_EQ(video->parentWidget(), formX.videowindow);
    EXPECT_EQ(video->geometry(), QRect(QPoint(0, 0), formX.size()));
    EXPECT_TRUE(video->isVisible());
    EXPECT_TRUE(w.ElPanel2->isVisible());
    // Resizing takes the video along.
    formX.resize(800, 600);
    EXPECT_EQ(video->geometry(), QRect(0, 0, 800, 600));
    // The main window's items and shortcuts work in FormX too.
    EXPECT_TRUE(formX.actions().contains(w.Stop1));
    EXPECT_TRUE(formX.actions().contains(w.ViewMovieFullScreen1));

    // Its close box: the video returns at the panel's size, the cover goes.
    formX.close();
    EXPECT_FALSE(formX.isVisible());
    ExpectVideoInTheMainWindow(w, video);

    // Stopping while FormX shows closes it first.
    w.ViewMovieFullScreen1->trigger();
    ASSERT_TRUE(formX.isVisible());
    w.Stop1->trigger();
    EXPECT_FALSE(formX.isVisible());
    EXPECT_EQ(video->parentWidget(), w.VideoWindow);
    EXPECT_EQ(w.Timeline().mid(0, 2), QStringList({"CloseFullScreen", "SetMeterInput off"}));
    EXPECT_TRUE(w.ElPanel2->isVisibleTo(&w)); // stopped: the cover is back
}

// In FormX pressing activates (the main window activates on release); moving selects.
// The point reaches the navigator in the video's coordinates, wherever the mouse is on
// the window; refusals change nothing.
TEST(SolvaneFullScreen, TheMouseOnFormXSelectsAndPressActivates) {
    TRecorderWindow w;
    TFormX formX(w);
    w.show();
    // Without a navigator the mouse is of no interest.
    SendMouse(&formX, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    PlayOnTheFake(w);
    QWidget* video = w.Fake->VideoWindow();
    w.ViewMovieFullScreen1->trigger();
    w.ClearTimeline();
    w.Fake->Refused << "SelectAtPosition"
                    << "ActivateAtPosition";
    SendMouse(video, QEvent::MouseMove, {10, 20}, Qt::NoButton, Qt::NoButton);
    SendMouse(video, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(video, QEvent::MouseButtonRelease, {30, 40}, Qt::LeftButton, Qt::NoButton);
    SendMouse(formX.videowindow, QEvent::MouseMove, {50, 60}, Qt::NoButton, Qt::NoButton);
    SendMouse(&formX, QEvent::MouseButtonPress, {70, 80}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(w.Timeline(), QStringList({"SelectAtPosition 10,20", "ActivateAtPosition 30,40",
                                         "SelectAtPosition 50,60", "ActivateAtPosition 70,80"}));
    // Its context menu is the main window's popup menu.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, {5, 5}, formX.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&formX, &menu);
    EXPECT_TRUE(w.PopupMenu20002->isVisible());
    w.PopupMenu20002->hide();
    // Back in the main window, the video answers to it again: release activates.
    formX.close();
    w.ClearTimeline();
    w.Fake->Refused.clear();
    SendMouse(video, QEvent::MouseButtonPress, {1, 2}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(video, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.Timeline(), QStringList({"ActivateAtPosition 3,4"}));
}

// The generated menu disc in FormX: a press on the right-hand button plays title 3.
TEST(SolvaneFullScreen, APressOnFormXActivatesAButtonOfTheMenuDisc) {
    TDiscRig rig;
    TSolvane& w = rig.Window;
    TFormX formX(w);
    w.show();
    w.DVDLocationX = DVDFixture("menu/VIDEO_TS/VIDEO_TS.IFO");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    ASSERT_TRUE(rig.RunUntil([&] { return w.Label4->text() == "Video Manager"; }));
    w.ViewMovieFullScreen1->trigger();
    ASSERT_EQ(w.DVDGraph.Navigator().VideoWindow()->parentWidget(), formX.videowindow);
    // The right-hand button covers x 420-620, y 200-300 of the 720 x 576 frame; the menu's
    // buttons come with its first picture, and the navigator selects one there once it has them.
    const QPoint at(520 * formX.width() / 720, 250 * formX.height() / 576);
    QWidget* video = w.DVDGraph.Navigator().VideoWindow();
    ASSERT_TRUE(
        rig.RunUntil([&] { return w.DVDGraph.Navigator().SelectAtPosition(video->mapFrom(&formX, at)); }));
    SendMouse(&formX, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    SendMouse(&formX, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(rig.RunUntil([&] { return w.Label3->text() == "Title: 3"; }))
        << w.Label3->text().toStdString();
    formX.close();
    EXPECT_EQ(w.DVDGraph.Navigator().VideoWindow()->parentWidget(), w.VideoWindow);
    w.Stop1->trigger();
}
