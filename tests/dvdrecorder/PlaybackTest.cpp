// The recorder's playback commands, slider, displays and navigator events on the scripted
// navigator.
#include "MenuItems.h"
#include "RecorderRig.h"

#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "dvdrecorder/Image1X.h"
#include "dvdrecorder/NthWord.h"
#include "platform/runtime/Application.h"
#include "support/Mouse.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// A failing case prints the command as a number counted from 0 in this order, so "command 3" is
// cScanBack.
enum TCommand { cPlay, cPause, cScanForward, cScanBack, cNext, cPrevious, cStop };

// Through the buttons (the Play item stays disabled after a stop domain or ejection).
void Issue(TSolvane& w, TCommand c) {
    // A command may break off halfway, as a stop does when nothing was rendered. The guard keeps
    // that inside the command, so the test goes on to check how far it came.
    RunGuarded([&] {
        switch (c) {
        case cPlay:
            w.Image1X10->OnClick();
            break;
        case cPause:
            // A disabled QAction ignores trigger(), and Pause starts out disabled. Without this
            // line the cases for the states in which it is disabled would pass without running the
            // command.
            w.Pause1->setEnabled(true);
            w.Pause1->trigger();
            break;
        case cScanForward:
            w.ScanForward();
            break;
        case cScanBack:
            w.ScanBackward();
            break;
        case cNext:
            w.PlayNextChapter();
            break;
        case cPrevious:
            w.PlayPreviousChapter();
            break;
        case cStop:
            w.Image1X16->OnClick();
            break;
        }
    });
}

// Brings a new window into GraphState state by the window's own commands.
void Reach(TRecorderWindow& w, int state) {
    if (state == gsNothing)
        return;
    // The other states are all reached through a play. The first play also makes the navigator, so
    // a test that scripts w.Fake has to call this function, or play, before it touches it.
    Issue(w, cPlay);
    if (state == gsStopped)
        Issue(w, cStop);
    if (state == gsPaused)
        Issue(w, cPause);
    if (state == gsScanning)
        Issue(w, cScanForward);
    // A failed ASSERT returns from this function only, and the test that called it goes on.
    ASSERT_EQ(w.DVDGraph.GraphState, state);
    // The steps made on the way are dropped, so a test sees just those of the command it issues
    // next.
    w.ClearTimeline();
}

} // namespace

TEST(SolvanePlayback, EachCommandInEachGraphState) {
    const QStringList run{"Run", "SetMeterInput on"};
    // Leaving a scan is a play at speed 1.0 and not a Run, which is how the timeline tells the end
    // of a scan from the end of a pause.
    const QStringList forwards{"PlayForwards 1.0", "SetMeterInput on"};
    const QStringList stop{"CloseFullScreen",       "SetMeterInput off", "ShowCoverPictures", "Stop",
                           "ClearTitleChapterMenu", "ResetStatistics"};
    const QStringList next{"PlayNextChapter", "WaitForCommand"};
    const QStringList previous{"PlayPrevChapter", "WaitForCommand"};
    // The blank at the end is part of the text: the chosen location follows it, and here none is
    // chosen.
    const QStringList render{"RenderDvdVideoVolume ", "Run", "SetMeterInput on"};
    struct TCase {
        int State;
        TCommand Command;
        int NewState;
        bool Paused;
        QStringList Timeline;
    };
    // Each state is paired with each command. While paused or scanning, a scan command only
    // returns to normal play, and a chapter command returns first and then moves. While stopped,
    // only play and stop act: play renders again, and a stop repeats its full steps.
    const std::vector<TCase> cases = {
        {gsNothing, cPlay, gsPlaying, false, render},
        {gsNothing, cPause, gsNothing, false, {}},
        {gsNothing, cScanForward, gsNothing, false, {}},
        {gsNothing, cScanBack, gsNothing, false, {}},
        {gsNothing, cNext, gsNothing, false, {}},
        {gsNothing, cPrevious, gsNothing, false, {}},
        // Nothing was rendered: the stop ends where the media control is needed.
        {gsNothing, cStop, gsNothing, false, {"CloseFullScreen", "SetMeterInput off", "ShowCoverPictures"}},
        {gsStopped, cPlay, gsPlaying, false, render},
        {gsStopped, cPause, gsStopped, false, {}},
        {gsStopped, cScanForward, gsStopped, false, {}},
        {gsStopped, cScanBack, gsStopped, false, {}},
        {gsStopped, cNext, gsStopped, false, {}},
        {gsStopped, cPrevious, gsStopped, false, {}},
        {gsStopped, cStop, gsStopped, false, stop},
        {gsPlaying, cPlay, gsPlaying, false, {}},
        {gsPlaying, cPause, gsPaused, true, {"Pause", "SetMeterInput off"}},
        {gsPlaying, cScanForward, gsScanning, false, {"PlayForwards 2.0"}},
        {gsPlaying, cScanBack, gsScanning, false, {"PlayBackwards 2.0"}},
        {gsPlaying, cNext, gsPlaying, false, next},
        {gsPlaying, cPrevious, gsPlaying, false, previous},
        {gsPlaying, cStop, gsStopped, false, stop},
        {gsPaused, cPlay, gsPlaying, false, run},
        {gsPaused, cPause, gsPlaying, false, run},
        {gsPaused, cScanForward, gsPlaying, false, run},
        {gsPaused, cScanBack, gsPlaying, false, run},
        {gsPaused, cNext, gsPlaying, false, run + next},
        {gsPaused, cPrevious, gsPlaying, false, run + previous},
        {gsPaused, cStop, gsStopped, false, stop},
        {gsScanning, cPlay, gsPlaying, false, forwards},
        {gsScanning, cPause, gsPlaying, false, forwards},
        {gsScanning, cScanForward, gsPlaying, false, forwards},
        {gsScanning, cScanBack, gsPlaying, false, forwards},
        {gsScanning, cNext, gsPlaying, false, forwards + next},
        {gsScanning, cPrevious, gsPlaying, false, forwards + previous},
        {gsScanning, cStop, gsStopped, false, stop},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.State << ", command " << c.Command);
        TRecorderWindow w;
        Reach(w, c.State);
        Issue(w, c.Command);
        EXPECT_EQ(w.DVDGraph.GraphState, c.NewState);
        EXPECT_EQ(w.PausedFlag, c.Paused);
        EXPECT_EQ(w.Timeline(), c.Timeline);
        // The condition takes in both comparisons before the question mark: no navigator is made
        // until the first play. A play after a stop still expects 1, so the navigator is kept and
        // rendered again.
        EXPECT_EQ(w.Made, c.State == gsNothing && c.Command != cPlay ? 0 : 1);
    }
}

// A navigator that refuses leaves the window telling what the player does.
TEST(SolvanePlayback, RefusedCommandsChangeNothing) {
    struct TCase {
        int State;
        TCommand Command;
        QString Refused;
    };
    for (const TCase& c : std::vector<TCase>{{gsPaused, cPlay, "Run"},
                                             {gsPaused, cPause, "Run"},
                                             {gsPaused, cScanBack, "Run"},
                                             {gsScanning, cPlay, "PlayForwards"},
                                             {gsScanning, cPause, "PlayForwards"},
                                             {gsPlaying, cPause, "Pause"},
                                             {gsPlaying, cScanForward, "PlayForwards"},
                                             {gsPlaying, cScanBack, "PlayBackwards"}}) {
        SCOPED_TRACE(testing::Message() << "state " << c.State << ", command " << c.Command);
        TRecorderWindow w;
        Reach(w, c.State);
        const bool paused = w.PausedFlag;
        // The refusal is set after Reach, because Reach needs some of the same commands to get to
        // the state. A name without arguments covers the command at whatever speed it is asked
        // for.
        w.Fake->Refused << c.Refused;
        Issue(w, c.Command);
        EXPECT_EQ(w.DVDGraph.GraphState, c.State);
        EXPECT_EQ(w.PausedFlag, paused);
        // Only the meter step is ruled out, since a refused command may still be in the timeline.
        // The meters must not be switched for a change that did not happen.
        EXPECT_FALSE(w.Timeline().join(",").contains("SetMeterInput"));
    }
}

TEST(SolvanePlayback, StopsLeaveThePlayerUnpausedSoTheNextPausePauses) {
    // An empty event is no event here: it marks the turn in which the window's own stop command is
    // used.
    for (const TDVDEvent& stop : {TDVDEvent::OfDomain(TDVDDomain::Stop),
                                  TDVDEvent::OfValue(TDVDEventKind::DiscEjected, 0), TDVDEvent{}}) {
        TRecorderWindow w;
        Reach(w, gsPaused);
        if (stop == TDVDEvent{})
            Issue(w, cStop);
        else
            w.Fake->Fire(stop);
        // A flag left at true would make the next Pause take the player for paused and resume it,
        // although the play in between had started it afresh.
        EXPECT_FALSE(w.PausedFlag);
        Issue(w, cPlay);
        w.ClearTimeline();
        Issue(w, cPause);
        EXPECT_EQ(w.DVDGraph.GraphState, gsPaused);
        EXPECT_EQ(w.Timeline(), QStringList({"Pause", "SetMeterInput off"}));
    }
}

TEST(SolvanePlayback, PauseTogglesTheChapterItems) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    // Both items start out disabled, so they are enabled by hand; otherwise the check after the
    // pause would show no change.
    w.TrackUp1->setEnabled(true);
    w.TrackDown1->setEnabled(true);
    Issue(w, cPause);
    EXPECT_FALSE(w.TrackUp1->isEnabled());
    EXPECT_FALSE(w.TrackDown1->isEnabled());
    Issue(w, cPause);
    EXPECT_TRUE(w.TrackUp1->isEnabled());
    EXPECT_TRUE(w.TrackDown1->isEnabled());
}

TEST(SolvanePlayback, ScanSpeedsFromTheButtonsPopups) {
    TRecorderWindow w;
    for (auto [image, menu] :
         {std::pair{w.Image1X25, w.BackSpeeds}, std::pair{w.Image1X28, w.ForwardSpeeds}}) {
        EXPECT_EQ(image->PopupMenu, menu);
        // A disabled heading and the speeds from 2.0 to 8.0 in steps of 0.5: 1 + 13 entries.
        ASSERT_EQ(menu->actions().size(), 14);
        EXPECT_EQ(menu->actions()[0]->text(), "Mapped");
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
        EXPECT_EQ(menu->actions()[1]->text(), "2.0 X");
        EXPECT_EQ(menu->actions()[2]->text(), "2.5 X");
        EXPECT_EQ(menu->actions()[13]->text(), "8.0 X");
    }
    // Choosing a speed only stores its text for the next scan. It sends nothing to the player, so
    // it works before anything is rendered.
    Item(w.ForwardSpeeds, "3.5 X")->trigger();
    Item(w.BackSpeeds, "8.0 X")->trigger();
    EXPECT_EQ(w.ForwardScanSpeed, "3.5");
    EXPECT_EQ(w.BackScanSpeed, "8.0");
    Reach(w, gsPlaying);
    // The first click scans at 3.5 and the second ends the scan. That is why the click on the
    // other image starts a scan backwards from normal play, where otherwise it would only have
    // ended the first one.
    w.Image1X28->OnClick();
    w.Image1X28->OnClick();
    w.Image1X25->OnClick();
    EXPECT_EQ(w.Timeline(),
              QStringList({"PlayForwards 3.5", "PlayForwards 1.0", "SetMeterInput on", "PlayBackwards 8.0"}));
}

// After a chapter command the chapters of the title now playing decide whether the title
// menu may be used.
TEST(SolvanePlayback, ChapterCommandsAskForTheCurrentTitlesChapters) {
    struct TCase {
        int Title;
        std::uint32_t Forbidden;
        bool Enabled;
    };
    // Title 2 may be used. Title 4 lies beyond the three titles that the navigator reports, and
    // for title 3 playing a chapter is forbidden; either is enough to disable the menu.
    for (const TCase& c : std::vector<TCase>{{2, 0, true}, {4, 0, false}, {3, DVDUOP::PlayChapter, false}}) {
        for (TCommand command : {cNext, cPrevious}) {
            TRecorderWindow w;
            Reach(w, gsPlaying);
            w.Fake->Location.Title = c.Title;
            w.Fake->Uops = c.Forbidden;
            w.Fake->CommandsComplete = false; // never arrives: refused, the steps go on
            Issue(w, command);
            EXPECT_EQ(w.TitlesChapters1->menuAction()->isEnabled(), c.Enabled) << c.Title;
        }
    }
}

TEST(SolvanePlayback, StopPlaybackTakesItsStepsInOrder) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    // The window is not shown in this test. isVisibleTo tells whether the child would be visible
    // if the window were, so it works here where isVisible would be false.
    EXPECT_TRUE(w.VideoWindow->isVisibleTo(&w));
    EXPECT_FALSE(w.ElPanel2->isVisibleTo(&w));
    // With a recording running, the stop has one more step, KamButton15Click, and it comes before
    // the player is touched.
    w.RecordingFlag = "yes";
    // The events fill the caption, the labels, the time and the chapter, so that each reset
    // checked below has something to undo.
    w.Fake->Label = "SOLVTEST";
    w.Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::FirstPlay));
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 2));
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 3));
    w.Fake->Fire(TDVDEvent::OfTime({0, 0, 5, 0}));
    // The events leave steps of their own in the timeline, which must not mix with those of the
    // stop.
    w.ClearTimeline();
    w.Stop1->trigger();
    EXPECT_EQ(w.Timeline(),
              QStringList({"KamButton15Click", "CloseFullScreen", "SetMeterInput off", "ShowCoverPictures",
                           "Stop", "ClearTitleChapterMenu", "ResetStatistics"}));
    EXPECT_EQ(w.windowTitle(), "Solvane - 1.8 - ZQ Quarvel Studios");
    EXPECT_EQ(w.Label3->text(), "Title:");
    EXPECT_EQ(w.Label4->text(), "Domain-");
    EXPECT_EQ(w.MMSlider1->Value(), 0);
    EXPECT_EQ(w.mp3dvd->Text(), "00:00:00");
    EXPECT_EQ(w.tarnwickx2->Text(), "00:00:00");
    EXPECT_EQ(w.Tarnwickx3->Text(), "Chap:");
    // The marker is 100 from a stop until the next play, which sets it back to 0 as checked at the
    // end.
    EXPECT_EQ(w.StoppedMarker, 100);
    EXPECT_FALSE(w.VideoWindow->isVisibleTo(&w));
    EXPECT_TRUE(w.ElPanel2->isVisibleTo(&w));
    EXPECT_EQ(w.Label19->text(), "NumOfVolumes-");
    EXPECT_EQ(w.Label20->text(), "Current Root-");
    EXPECT_EQ(w.Label21->text(), "DVD Disc Side-");
    EXPECT_EQ(w.Label22->text(), "NumOfTitles-");
    EXPECT_EQ(w.Label9->text(), "DVD Engine Closed");
    EXPECT_EQ(w.Label10->text(), "Waiting for Rendering....");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.streamsx->item(i)->checkState(), Qt::Unchecked);
    // A stop by command disables these items, Stop itself among them, and gives Play back. A stop
    // domain sent by the disc does neither, as the next test shows.
    for (QAction* a : {w.DVDDigitalMenus1->menuAction(), w.Preview1, w.SaveAsMP31, w.RecordDVD1,
                       w.StopRecording1, w.FullScreen1->menuAction(), w.Pause1, w.ReplayChapter1, w.TrackUp1,
                       w.TrackDown1, w.ResumeDVDPlayback1, w.SubMenuReturn1, w.TitlesChapters1->menuAction(),
                       w.DVDAudioLanguage1->menuAction(), w.Stop1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QPushButton* b : {w.KamButton13, w.KamButton14, w.KamButton15, w.KamButton16})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(w.Play1->isEnabled());

    // Play again: no new navigator, the video shows again.
    w.ClearTimeline();
    w.Image1X10->OnClick();
    // The count stays at 1 because the navigator made by the first play is rendered a second time.
    EXPECT_EQ(w.Made, 1);
    EXPECT_EQ(w.Timeline(), QStringList({"RenderDvdVideoVolume ", "Run", "SetMeterInput on"}));
    EXPECT_TRUE(w.VideoWindow->isVisibleTo(&w));
    EXPECT_FALSE(w.ElPanel2->isVisibleTo(&w));
    EXPECT_EQ(w.StoppedMarker, 0);
}

// The stop domain and an ejected disc reset the window but leave the commands' enabling,
// the recording and the full-screen window alone; ejection stops nothing.
TEST(SolvanePlayback, StopDomainAndEjectionResetTheWindow) {
    for (bool ejected : {false, true}) {
        TRecorderWindow w;
        Reach(w, gsPlaying);
        w.RecordingFlag = "yes";
        w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 3));
        w.Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::Title));
        w.ClearTimeline();
        w.Fake->Fire(ejected ? TDVDEvent::OfValue(TDVDEventKind::DiscEjected, 0)
                             : TDVDEvent::OfDomain(TDVDDomain::Stop));
        // These are the steps shared by both events. They have no KamButton15Click and no
        // CloseFullScreen, the two steps that belong to the stop command.
        QStringList expected{"SetMeterInput off", "ShowCoverPictures", "ClearTitleChapterMenu",
                             "ResetStatistics"};
        // Position 2 puts the player's stop between the cover pictures and the clearing of the
        // menu, the same place it has in the stop command.
        if (!ejected)
            expected.insert(2, "Stop");
        EXPECT_EQ(w.Timeline(), expected);
        EXPECT_EQ(w.RecordingFlag, "yes");
        EXPECT_EQ(w.DVDGraph.GraphState, gsStopped);
        EXPECT_EQ(w.StoppedMarker, 100);
        EXPECT_EQ(w.Label4->text(), "Domain-");
        EXPECT_EQ(w.Tarnwickx3->Text(), "Chap:");
        EXPECT_FALSE(w.VideoWindow->isVisibleTo(&w));
        EXPECT_TRUE(w.ElPanel2->isVisibleTo(&w));
        // Play stays disabled after these events, so the tests that play again go through the
        // image button and not through the menu item.
        EXPECT_FALSE(w.Play1->isEnabled());
        EXPECT_TRUE(w.Stop1->isEnabled());
        EXPECT_TRUE(w.RecordDVD1->isEnabled());
        // Only the stop domain resets the volume labels.
        EXPECT_EQ(w.Label22->text(), ejected ? "NumOfTitles- 3" : "NumOfTitles-");
    }
}

TEST(SolvanePlayback, StartPlaybackShowsWhatWasRendered) {
    TRecorderWindow w;
    w.Image1X10->OnClick();
    EXPECT_EQ(w.Label9->text(), "DVD Engine Rendered");
    EXPECT_EQ(w.Label10->text(), "Allocated 3");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.streamsx->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(w.Label19->text(), "NumOfVolumes- 1");
    EXPECT_EQ(w.Label20->text(), "Current Root- 1");
    EXPECT_EQ(w.Label21->text(), "DVD Disc Side-Visible A");
    EXPECT_EQ(w.Label22->text(), "NumOfTitles- 3");
    EXPECT_EQ(w.ElButtonEdit1->text(), "DVD Preset Internal");
    for (QAction* a :
         {w.Stop1, w.FullScreen1->menuAction(), w.DVDDigitalMenus1->menuAction(), w.Preview1, w.RecordDVD1})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.KamButton13->isEnabled());
    EXPECT_TRUE(w.KamButton16->isEnabled());
    EXPECT_FALSE(w.Play1->isEnabled());
    // The navigator's video widget must sit inside the window's own, so that showing or hiding
    // VideoWindow takes the picture along.
    EXPECT_EQ(w.Fake->VideoWindow()->parentWidget(), w.VideoWindow);

    // A second side, a side of no known number, a stream without decoder, no overlay.
    TRecorderWindow other;
    // A play and a stop come first, because the navigator has to exist before its answers can be
    // changed, and a play does nothing while the player is still playing.
    Reach(other, gsStopped);
    other.Fake->Volume.Side = 2;
    other.Fake->Render.StreamsFailed = 1;
    other.Fake->Render.OverlayStatus = 1;
    other.Image1X10->OnClick();
    EXPECT_EQ(other.Label21->text(), "DVD Disc Side-Visible B");
    EXPECT_EQ(other.Label9->text(), "DVD Engine Closed");
    EXPECT_EQ(other.streamsx->item(0)->checkState(), Qt::Unchecked);
    // The new side is read only by a new render. Without this stop the next click would find the
    // player playing and the label would keep "Visible B".
    Issue(other, cStop);
    other.Fake->Volume.Side = 3;
    other.Image1X10->OnClick();
    EXPECT_EQ(other.Label21->text(), "DVD Disc Side-");
}

TEST(SolvanePlayback, TimeEventsAndTheSlider) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    // The slider counts in seconds, so two hours give a maximum of 2 * 3600 = 7200. The title
    // change is what makes the window ask for the time.
    w.Fake->TotalTime = {2, 0, 0, 0};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 1));
    EXPECT_EQ(w.MMSlider1->Max(), 7200);

    // Hours, minutes, seconds and frames. The slider gets 4 * 60 + 7 = 247; the 12 frames are
    // dropped there and in both displays.
    w.Fake->Fire(TDVDEvent::OfTime({0, 4, 7, 12}));
    EXPECT_EQ(w.mp3dvd->Text(), "00:04:07");
    EXPECT_EQ(w.tarnwickx2->Text(), "00:04:07");
    EXPECT_EQ(w.MMSlider1->Value(), 247);
    // Ten hours are 36000 seconds, far past the slider's 7200, and the display must show them all
    // the same.
    w.Fake->Fire(TDVDEvent::OfTime({10, 0, 0, 0}));
    EXPECT_EQ(w.mp3dvd->Text(), "10:00:00");

    struct TRelease {
        int At;
        QString Seek;
    };
    // The slider's seconds are split up again for the seek: 3725 is 1 hour, 2 minutes and 5
    // seconds. Minutes and seconds are padded to two digits, the hours are not.
    for (const TRelease& r : std::vector<TRelease>{
             {3725, "PlayAtTime 1:02:05.1"}, {59, "PlayAtTime 0:00:59.1"}, {3600, "PlayAtTime 1:00:00.1"}}) {
        w.ClearTimeline();
        w.MMSlider1->SetValue(r.At);
        w.MMSlider1->OnTrackEnd();
        EXPECT_EQ(w.Timeline(), QStringList({r.Seek, "WaitForCommand"}));
        EXPECT_EQ(w.MMSlider1->Value(), r.At);
    }

    // Refused, never arrived, or not playing: the slider goes to 0.
    for (int refusal = 0; refusal < 3; ++refusal) {
        // Turn 0 refuses the seek, turn 1 accepts it but never completes it, and turn 2 is paused,
        // where no seek may be sent at all.
        TRecorderWindow v;
        Reach(v, refusal == 2 ? gsPaused : gsPlaying);
        // No title change has set the range in this window, so it is set by hand to hold the 100
        // used below.
        v.MMSlider1->SetMax(7200);
        if (refusal == 0)
            v.Fake->Refused << "PlayAtTime";
        if (refusal == 1)
            v.Fake->CommandsComplete = false;
        v.MMSlider1->SetValue(100);
        v.MMSlider1->OnTrackEnd();
        EXPECT_EQ(v.MMSlider1->Value(), 0) << refusal;
        // A refused seek is still in the timeline, since it was asked for. Only the paused turn
        // leaves no trace of one.
        EXPECT_EQ(v.Timeline().join(",").contains("PlayAtTime"), refusal < 2);
    }
}

// Time events move the displays, not the slider, while it is dragged; every release ends
// the drag, so after a seek that failed the slider follows the events again.
TEST(SolvanePlayback, DraggingTheSlider) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    w.MMSlider1->SetMax(7200);
    // Five frames are less than a second, so this still counts as the start of the disc, and
    // tracking there does not begin a drag.
    w.Fake->Location.Time = {0, 0, 0, 5};
    w.MMSlider1->OnTrack();
    EXPECT_FALSE(w.DraggingSlider); // the position is still 0:00
    w.Fake->Location.Time = {0, 1, 0, 0};
    w.MMSlider1->OnTrack();
    EXPECT_TRUE(w.DraggingSlider);
    w.MMSlider1->SetValue(500);
    w.Fake->Fire(TDVDEvent::OfTime({0, 1, 1, 0}));
    // The event says 61 seconds and the slider keeps the user's 500, while the display has moved
    // on to 00:01:01.
    EXPECT_EQ(w.MMSlider1->Value(), 500);
    EXPECT_EQ(w.mp3dvd->Text(), "00:01:01");
    w.Fake->Refused << "PlayAtTime";
    w.MMSlider1->OnTrackEnd();
    EXPECT_FALSE(w.DraggingSlider);
    EXPECT_EQ(w.MMSlider1->Value(), 0);
    w.Fake->Fire(TDVDEvent::OfTime({0, 1, 2, 0}));
    // 1 * 60 + 2 = 62. Had the failed seek left the drag on, the slider would have stayed at 0
    // from here on.
    EXPECT_EQ(w.MMSlider1->Value(), 62);

    // A release when nothing plays ends the drag too.
    Issue(w, cStop);
    // The flag is set by hand to stand for a drag that was going on when the player stopped.
    w.DraggingSlider = true;
    w.MMSlider1->OnTrackEnd();
    EXPECT_FALSE(w.DraggingSlider);
    EXPECT_EQ(w.MMSlider1->Value(), 0);
}

TEST(SolvanePlayback, NavigatorEvents) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    w.Fake->Label = "SOLVTEST";
    // A drag left over from before must not outlast the start of a disc, or the slider would
    // ignore its time events.
    w.DraggingSlider = true;
    w.Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::FirstPlay));
    EXPECT_FALSE(w.DraggingSlider);
    EXPECT_EQ(w.windowTitle(), "Solvane 1.8 - ZQ Quarvel Studios -SOLVTEST");
    for (auto [domain, text] : {std::pair{TDVDDomain::Title, "Loaded Domain"},
                                std::pair{TDVDDomain::VideoTitleSetMenu, "Title SetMenu"},
                                std::pair{TDVDDomain::VideoManagerMenu, "Video Manager"}}) {
        w.Fake->Fire(TDVDEvent::OfDomain(domain));
        EXPECT_EQ(w.Label4->text(), text);
    }
    // The title's time is asked for when the navigator's title changes, not at every event.
    w.Fake->Location.Title = 2;
    // The first event finds title 2 new and asks for its time, the second finds it unchanged and
    // does not, and the third finds title 3: two queries for three events. The menu check,
    // TitleCheck, still runs at each of them.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 2));
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 2));
    w.Fake->Location.Title = 3;
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 3));
    EXPECT_EQ(w.Label3->text(), "Title: 3");
    // The query is counted in the navigator's own call list, because the window's timeline does
    // not show it.
    EXPECT_EQ(w.Fake->Calls.count("GetTotalTitleTime"), 2);
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 4));
    EXPECT_EQ(w.Tarnwickx3->Text(), "Chap-4");
    // The forbidden commands arrive as bits in one number, which the timeline writes in
    // hexadecimal.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0x80020));
    EXPECT_EQ(w.Timeline(), QStringList({"BuildTitleChapterMenu", "TitleCheck 2", "TitleCheck 2",
                                         "TitleCheck 3", "ChapterCheck", "ValidUOPSChange 80020"}));
}

TEST(SolvanePlayback, ErrorEventsOnlyShowTheirMessage) {
    struct TCase {
        TDVDError Error;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        {TDVDError::CopyProtectFail,
         "Solvane Copy Protection has failed- you may need to \r\ncontact Quarvel "
         "Studios- on ref#29CopyProtect-\r\nPossible reason- is a error in your Region "
         "Settings- "},
        {TDVDError::IncompatibleDiscAndDecoderRegions,
         "Incompatible Disc and Decoder Regions Error-\r\nPlease stop the player - and try your disc again!"},
        {TDVDError::IncompatibleSystemAndDecoderRegions,
         "Incompatible System Decoder Settings- \r\nPlease stop Solvane and replay your Disc!"},
        {TDVDError::InvalidDiscRegion,
         "Solvane detected an error (Invalid Disc Region) - please\r\ntry changing "
         "your Solvane Region Settings-\r\n"},
        {TDVDError::InvalidDVD1_0Disc, "Solvane has detected a disc that cannot be read\r\nby the internal "
                                       "processor- Please insert a valid DVD\r\nDisc- "},
        {TDVDError::LowParentalLevel,
         "Parental Level has restricted viewing of this film - \r\nPlease adjust your Parental Settings!"},
        {TDVDError::MacrovisionFail,
         "Solvane has detected a Macrovision Fail Entry-\r\nIf this problem persists- "
         "please contact Quarvel Studios!"},
        {TDVDError::Unexpected,
         "Solvane has experienced an internal error- please \r\nclose Solvane and try your "
         "disc again-\r\n(You may also click Help in the Master Menu - for\r\ncomplete "
         "problem solving and customer services)"},
    };
    // One window takes all the errors in turn, so the checks after the loop cover what they leave
    // behind together: still playing, same caption, no step taken.
    TRecorderWindow w;
    Reach(w, gsPlaying);
    const QString caption = w.windowTitle();
    for (const TCase& c : cases) {
        // The dialogs are made anew for each error, so exactly one message is expected per turn
        // and it is found at index 0.
        TScriptedDialogs dialogs;
        dialogs.Answer(mrOk);
        w.Fake->Fire(TDVDEvent::OfError(c.Error));
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const TDialogRequest r = dialogs.Shown()[0];
        EXPECT_EQ(r.Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(r.Kind, TDialogRequest::MessageDlg);
        EXPECT_EQ(r.Type, mtWarning);
        EXPECT_EQ(r.Buttons, unsigned(mbOK));
    }
    EXPECT_EQ(w.DVDGraph.GraphState, gsPlaying);
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_TRUE(w.Timeline().isEmpty());
}

TEST(SolvanePlayback, NthWord) {
    // Words count from 1, and every character of Delimiters separates by itself, so ": " splits at
    // colons and at blanks. Runs of them, also at the start, make no empty words: word 2 of
    // "::a::b::" is "b". Number 0, a number past the last word and an empty text give an empty
    // word. Characters that are not delimiters stay, as the blank in "45 " shows when the
    // delimiter is "%".
    struct TCase {
        int N;
        QString Text, Delimiters, Word;
    };
    for (const TCase& c : std::vector<TCase>{{1, "45 %", "%", "45 "},
                                             {1, "45 ", " ", "45"},
                                             {2, "a::b", ":", "b"},
                                             {3, "a b", " ", ""},
                                             {1, "", " ", ""},
                                             {1, "E:", ":", "E"},
                                             {1, "  :x y", ": ", "x"},
                                             {2, "::a::b::", ":", "b"},
                                             {0, "a", " ", ""}})
        EXPECT_EQ(NthWord(c.N, c.Text, c.Delimiters), c.Word) << c.N << " " << c.Text.toStdString();
}

TEST(SolvanePlayback, TheLocationDialogAndEngineDefault) {
    TRecorderWindow w;
    TScriptedDialogs dialogs;
    // A cancelled dialog must leave both the stored location and the text as they were.
    dialogs.AnswerCancel();
    w.ElButtonEdit1Button->click();
    EXPECT_EQ(w.DVDLocationX, "");
    EXPECT_EQ(w.ElButtonEdit1->text(), "DVD Preset Internal");
    dialogs.AnswerFile("/media/disc/VIDEO_TS/VIDEO_TS.IFO");
    w.ElButtonEdit1Button->click();
    // The cancelled dialog counts too, so the one that was answered with a file is at index 1.
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[1].Kind, TDialogRequest::OpenFile);
    EXPECT_EQ(dialogs.Shown()[1].Text, "Locate Master DVD Location");
    EXPECT_EQ(dialogs.Shown()[1].Filter, "DVD Video Files|VIDEO_TS.ifo");
    EXPECT_EQ(w.DVDLocationX, "/media/disc/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(w.ElButtonEdit1->text(), w.DVDLocationX);
    w.Play1->trigger();
    // Rendering is the first thing asked of the navigator, and it gets the file's path just as it
    // was chosen.
    EXPECT_EQ(w.Fake->Calls.first(), "RenderDvdVideoVolume /media/disc/VIDEO_TS/VIDEO_TS.IFO");
    // Without the stop, the play below would do nothing, since the player would already be
    // playing.
    Issue(w, cStop);
    w.KamButton5->click();
    EXPECT_EQ(w.DVDLocationX, "");
    EXPECT_EQ(w.ElButtonEdit1->text(), "DVD Preset Internal");
    // The earlier render has to be gone from Calls, or first() would find that one, with its path,
    // and not the new one.
    w.ClearTimeline();
    w.Play1->trigger();
    EXPECT_EQ(w.Fake->Calls.first(), "RenderDvdVideoVolume ");
}

// Whichever way the window closes, a running recording is stopped first, once.
TEST(SolvanePlayback, ClosingStopsARunningRecording) {
    for (bool exitItem : {false, true}) {
        TRecorderWindow w;
        w.show();
        w.RecordingFlag = "yes";
        if (exitItem)
            w.ExitBrenloc1->trigger();
        else
            w.close();
        // Stopping the recording is the only step that closing takes here; the player was never
        // started.
        EXPECT_EQ(w.Timeline(), QStringList({"KamButton15Click"}));
        EXPECT_FALSE(w.isVisible());
        // The second close finds no recording running any more, so the timeline still holds the
        // one step from the first.
        w.show();
        w.close();
        EXPECT_EQ(w.Timeline().size(), 1);
    }
}

// A step that fails ends its command; nothing reaches the event loop.
TEST(SolvanePlayback, AFailingStepEndsTheCommand) {
    TRecorderWindow w;
    // The named step is put in the timeline and then throws. It stays set until it is changed
    // below, so the stop domain fired in between meets it as well, at its first step.
    w.ThrowIn = "SetMeterInput";
    EXPECT_NO_THROW(w.Play1->trigger());
    EXPECT_EQ(w.Timeline(), QStringList({"RenderDvdVideoVolume ", "Run", "SetMeterInput on"}));
    // The state changes only after the meters are switched on. As that step failed, the window
    // still counts as having nothing to play, even though the navigator was told to run.
    EXPECT_EQ(w.DVDGraph.GraphState, gsNothing);
    EXPECT_NO_THROW(w.Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::Stop)));
    EXPECT_NO_THROW(w.MMSlider1->OnTrackEnd());
    EXPECT_NO_THROW(w.ResumeDVDPlayback1->trigger());
    // FirstPlay builds the title menu and does not switch the meters, so another step has to fail
    // to reach this path.
    w.ThrowIn = "BuildTitleChapterMenu";
    EXPECT_NO_THROW(w.Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::FirstPlay)));
}

TEST(SolvanePlayback, ReplayResumeAndSubmenuReturn) {
    TRecorderWindow w;
    // No navigator exists yet, and the click must do without one.
    w.ImgBtn26->click(); // nothing rendered
    Reach(w, gsPaused);
    w.ImgBtn26->click(); // only while playing
    // Both items start out disabled, and a disabled item would ignore the trigger below.
    w.ResumeDVDPlayback1->setEnabled(true);
    w.SubMenuReturn1->setEnabled(true);
    // Both commands are refused, so they are run through their failing path and the player stays
    // paused for the next step.
    w.Fake->Refused << "Resume"
                    << "ReturnFromSubmenu";
    w.ResumeDVDPlayback1->trigger();
    w.SubMenuReturn1->trigger();
    // A pause while paused resumes, which brings the player to the one state in which a replay is
    // sent.
    Issue(w, cPause);
    w.ClearTimeline();
    w.ImgBtn26->click();
    EXPECT_EQ(w.Timeline(), QStringList({"ReplayChapter"}));
    EXPECT_EQ(w.Made, 1);
}

TEST(SolvanePlayback, TheMouseOnTheVideoSelectsAndActivatesMenuButtons) {
    TRecorderWindow w;
    Reach(w, gsPlaying);
    QWidget* video = w.Fake->VideoWindow();
    // A point that has no menu button is an ordinary case while the mouse moves. The refusal must
    // pass without trouble, and the press after it must still get through.
    w.Fake->Refused << "SelectAtPosition";
    SendMouse(video, QEvent::MouseMove, {10, 20}, Qt::NoButton, Qt::NoButton);
    SendMouse(video, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(video, QEvent::MouseButtonRelease, {30, 40}, Qt::LeftButton, Qt::NoButton);
    // The press activates, at its own position. The release adds no step, so one click activates
    // once.
    EXPECT_EQ(w.Timeline(), QStringList({"SelectAtPosition 10,20", "ActivateAtPosition 30,40"}));
}

TEST(SolvanePlayback, PopupMenuCaptionsShortcutsAndStartingState) {
    TRecorderWindow w;
    struct TCase {
        QAction* Item;
        QString Caption;
        QKeySequence Key;
        bool Enabled;
    };
    // Submenus are checked through their menuAction(), since a QMenu has no text and shortcut of
    // an item of its own. An empty key stands for no shortcut.
    for (const TCase& c : std::vector<TCase>{
             {w.Play1, "Play", Qt::Key_F5, true},
             {w.Stop1, "Stop", Qt::Key_F6, false},
             {w.Pause1, "Pause", Qt::Key_F7, false},
             {w.TrackUp1, "Track Up>>", Qt::Key_F8, false},
             {w.TrackDown1, "<<Track Down", Qt::Key_F9, false},
             {w.ReplayChapter1, "ReplayChapter", Qt::Key_Backspace, false},
             {w.ResumeDVDPlayback1, "Resume DVDPlayback", {}, false},
             {w.SubMenuReturn1, "SubMenuReturn", {}, false},
             {w.TitlesChapters1->menuAction(), "Titles : Chapters", {}, false},
             {w.DVDAudioLanguage1->menuAction(), "DVD Audio Language", {}, false},
             {w.DVDDigitalMenus1->menuAction(), "DVD Digital Menus", {}, false},
             {w.Chapters1, "Chapters >>", Qt::Key_F11, false},
             {w.TitleMenu1, "Title Menu", {}, false},
             {w.RootMenu1, "Root Menu", Qt::Key_F12, true},
             {w.FullScreen1->menuAction(), "FullScreen", {}, false},
             {w.ViewMovieFullScreen1, "View Movie Full Screen", Qt::Key_F2, true},
             {w.RecordDVD1, "Record DVD", {}, false},
             {w.StopRecording1, "Stop Recording", {}, false},
             {w.Preview1, "Preview", {}, false},
             {w.SaveAsMP31, "Save as MP3", {}, false},
             {w.SolvaneOptions1, "Solvane Options", Qt::Key_F10, true},
             {w.Help1, "Help", {}, true},
             {w.ExitBrenloc1, "Exit Solvane", {}, true},
         }) {
        EXPECT_EQ(c.Item->text(), c.Caption);
        EXPECT_EQ(c.Item->shortcut(), c.Key) << c.Caption.toStdString();
        EXPECT_EQ(c.Item->isEnabled(), c.Enabled) << c.Caption.toStdString();
    }
    for (QAction* meter : {w.VStereoLMeter1, w.VStereoRMeter1, w.Spectrum1})
        EXPECT_TRUE(meter->isChecked());
    // The shortcuts work in any window the menu is shared with.
    QWidget other;
    w.ShareShortcuts(&other);
    for (QAction* a : {w.Play1, w.ViewMovieFullScreen1, w.RootMenu1})
        EXPECT_TRUE(other.actions().contains(a));
    // The window needs the actions itself too, because a popup menu that is not open does not
    // bring its shortcuts into the window.
    EXPECT_TRUE(w.actions().contains(w.Chapters1));
    EXPECT_EQ(w.windowTitle(), "Solvane - 1.8 - ZQ Quarvel Studios");
}

TEST(SolvanePlayback, TheOptionsWindow) {
    TRecorderWindow w;
    EXPECT_FALSE(w.ToolWindow973->isVisible());
    EXPECT_EQ(w.ToolWindow973->windowTitle(), "Solvane 1.8 Options");
    EXPECT_EQ(w.Label9->text(), "Waiting for Rendering....");
    EXPECT_EQ(w.Label10->text(), "Waiting for Rendering....");
    EXPECT_EQ(w.Label19->text(), "NumOfVolumes-");
    w.SolvaneOptions1->trigger();
    EXPECT_TRUE(w.ToolWindow973->isVisible());
    EXPECT_EQ(w.streamsx->count(), 3);
    EXPECT_EQ(w.streamsx->item(2)->text(), "DVD subpicture stream");
    // The list only shows the state of the streams: its check marks are set by rendering and
    // stopping, and the user can't change them.
    EXPECT_FALSE(w.streamsx->isEnabled());
    w.ToolWindow973->close();
}
