// The main window's playback: the transport commands over the DVD graph, the slider and
// the time displays, and the navigator's events.
#include "dvdrecorder/DVDXS.h"

#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {
const QString InvalidVolumeText =
    QStringLiteral("The specified DVD volume to be played does not exist!\r\nPlease try again-");
const QString UnknownVolumeText =
    QStringLiteral("No DVD volume is specified or could not be found-\r\nPlease try again!");
const QString ZeroTime = QStringLiteral("00:00:00");

// Unexpected breaks out of the switch to the general text at the end, which also serves a value
// that has no case. The result is therefore never empty.
QString ErrorText(TDVDError error) {
    switch (error) {
    case TDVDError::CopyProtectFail:
        return QStringLiteral(
            "Solvane Copy Protection has failed- you may need to \r\ncontact Quarvel Studios- on "
            "ref#29CopyProtect-\r\nPossible reason- is a error in your Region Settings- ");
    case TDVDError::IncompatibleDiscAndDecoderRegions:
        return QStringLiteral(
            "Incompatible Disc and Decoder Regions Error-\r\nPlease stop the player - and try "
            "your disc again!");
    case TDVDError::IncompatibleSystemAndDecoderRegions:
        return QStringLiteral(
            "Incompatible System Decoder Settings- \r\nPlease stop Solvane and replay your Disc!");
    case TDVDError::InvalidDiscRegion:
        return QStringLiteral(
            "Solvane detected an error (Invalid Disc Region) - please\r\ntry changing your Solvane "
            "Region Settings-\r\n");
    case TDVDError::InvalidDVD1_0Disc:
        return QStringLiteral(
            "Solvane has detected a disc that cannot be read\r\nby the internal processor- Please "
            "insert a valid DVD\r\nDisc- ");
    case TDVDError::LowParentalLevel:
        return QStringLiteral(
            "Parental Level has restricted viewing of this film - \r\nPlease adjust your Parental "
            "Settings!");
    case TDVDError::MacrovisionFail:
        return QStringLiteral(
            "Solvane has detected a Macrovision Fail Entry-\r\nIf this problem persists- please "
            "contact Quarvel Studios!");
    case TDVDError::Unexpected:
        break;
    }
    return QStringLiteral(
        "Solvane has experienced an internal error- please \r\nclose Solvane and try your disc "
        "again-\r\n(You may also click Help in the Master Menu - for\r\ncomplete problem solving "
        "and customer services)");
}

// Pads each part with zeros to two digits: 1, 2, 3 gives "01:02:03". Two is the least width, not a
// limit, so 100 hours would show all three digits.
QString TimeText(int hours, int minutes, int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}
} // namespace

// --- Leaving pause and scanning ---------------------------------------------------------

// A refused command leaves the window as it was: the player still pauses or scans.
void TSolvane::RunFromPause() {
    if (!DVDGraph.Navigator().Run())
        return;
    // State and flag change together: LeavePauseOrScan goes by GraphState, while TogglePause goes
    // by PausedFlag to choose between running and pausing.
    DVDGraph.GraphState = gsPlaying;
    PausedFlag = false;
    SetMeterInput(QStringLiteral("on"));
}

void TSolvane::PlayAtNormalSpeed() {
    // Playing forwards at 1.0 ends a scan in either direction, so the callers need not know which
    // way it ran.
    if (!DVDGraph.Navigator().PlayForwards(1.0))
        return;
    SetMeterInput(QStringLiteral("on"));
    DVDGraph.GraphState = gsPlaying;
}

// --- Commands ---------------------------------------------------------------------------

// Paused: runs; scanning: plays at normal speed. False in the other states.
bool TSolvane::LeavePauseOrScan() {
    // True says that the player was paused or scanning, not that the navigator obeyed: a refused
    // command gives true as well. StartPlayback and Scan take it as a sign that the press has been
    // used up.
    if (DVDGraph.GraphState == gsPaused)
        RunFromPause();
    else if (DVDGraph.GraphState == gsScanning)
        PlayAtNormalSpeed();
    else
        return false;
    return true;
}

// Resumes a paused or scanning player and does nothing to a playing one. Otherwise it readies the
// graph, renders the volume, attaches the picture and runs, in that order. GraphState becomes
// gsPlaying only once Run is accepted, so an earlier return leaves the state as it was.
void TSolvane::StartPlayback() {
    if (LeavePauseOrScan() || DVDGraph.GraphState == gsPlaying)
        return;
    // ShowStopped sets the marker to 100 and hides the video window. In that case the graph from
    // the last playback is still there and only the window has to come back; otherwise a graph is
    // created.
    if (StoppedMarker == 100)
        VideoWindow->setVisible(true);
    else
        DVDGraph.CreateGraphBuilder();
    TDVDNavigator& nav = DVDGraph.Navigator();
    Label4->setText(QStringLiteral("first play"));
    ElButtonEdit1->setText(DVDLocationX.isEmpty() ? QStringLiteral("DVD Preset Internal") : DVDLocationX);
    const TDVDRenderStatus status = nav.RenderDvdVideoVolume(DVDLocationX);
    // Both failures return before any action is enabled, so Play1 stays available for another try.
    if (status.VolumeInvalid) {
        MessageDlg(InvalidVolumeText, mtError, mbOK);
        return;
    }
    if (status.VolumeUnknown) {
        MessageDlg(UnknownVolumeText, mtWarning, mbOK);
        return;
    }
    if (status.OverlayStatus == 0)
        Label9->setText(QStringLiteral("DVD Engine Rendered"));
    Label10->setText(QStringLiteral("Allocated ") + QString::number(status.StreamsRequested));
    // Failed streams do not end the start: the disc still plays, and only the ticks are left out.
    if (status.StreamsFailed == 0)
        for (int i = 0; i < streamsx->count(); ++i)
            streamsx->item(i)->setCheckState(Qt::Checked);

    // The navigator's events reach GraphEvent through the graph; its options (time codes
    // in hours:minutes:seconds:frames, reset on stop, parental changes) are how it works.
    AttachVideo();

    ElPanel2->hide();
    if (!nav.Run())
        return;
    SetMeterInput(QStringLiteral("on"));
    DVDGraph.GraphState = gsPlaying;
    // Clears the mark of the stopped player until ShowStopped sets it again.
    StoppedMarker = 0;

    // A menu is enabled through its menuAction, which is its entry in the parent menu.
    // StopPlayback disables all of these again, so an action added here belongs in its list too.
    for (QAction* a : {Stop1, FullScreen1->menuAction(), DVDDigitalMenus1->menuAction(), Preview1})
        a->setEnabled(true);
    Play1->setEnabled(false);
    ShowVolumeInfo();
    KamButton16->setEnabled(true);
    KamButton13->setEnabled(true);
    RecordDVD1->setEnabled(true);
    // Closed captions stay off: the player has no line-21 decoder.
}

void TSolvane::AttachVideo() {
    QWidget* video = DVDGraph.Navigator().VideoWindow();
    // After a stop the same graph can deliver the same widget again. Returning here keeps it from
    // being put into the layout and given the event filter a second time.
    if (!video || video == FAttachedVideo)
        return;
    // The former widget gives up its filter first, so that only the picture now attached reports
    // its events here.
    if (FAttachedVideo)
        FAttachedVideo->removeEventFilter(this);
    VideoWindow->layout()->addWidget(video);
    video->show();
    video->installEventFilter(this);
    FAttachedVideo = video;
}

void TSolvane::ShowVolumeInfo() {
    TDVDVolumeInfo info;
    if (!DVDGraph.Navigator().GetDVDVolumeInfo(info))
        return;
    Label19->setText(QStringLiteral("NumOfVolumes- ") + QString::number(info.NumOfVolumes));
    Label20->setText(QStringLiteral("Current Root- ") + QString::number(info.Volume));
    Label22->setText(QStringLiteral("NumOfTitles- ") + QString::number(info.NumOfTitles));
    // A side other than 1 or 2 leaves the label with the text it had.
    if (info.Side == 1)
        Label21->setText(QStringLiteral("DVD Disc Side-Visible A"));
    else if (info.Side == 2)
        Label21->setText(QStringLiteral("DVD Disc Side-Visible B"));
}

// Ends the recording, clears the displays and shuts off the commands before it asks the navigator
// to stop. Only an accepted Stop goes on to ShowStopped, which sets GraphState and hides the
// picture, and to the clearing of the volume labels, the chapter menu and the statistics.
void TSolvane::StopPlayback() {
    // The recording is ended first, while the disc is still playing and GraphState has not
    // changed.
    if (RecordingFlag == QLatin1String("yes"))
        KamButton15Click();
    CloseFullScreen();
    ResetDisplays();
    for (QAction* a :
         {DVDDigitalMenus1->menuAction(), Preview1, SaveAsMP31, RecordDVD1, StopRecording1,
          FullScreen1->menuAction(), Pause1, ReplayChapter1, TrackUp1, TrackDown1, ResumeDVDPlayback1,
          SubMenuReturn1, TitlesChapters1->menuAction(), DVDAudioLanguage1->menuAction(), Stop1})
        a->setEnabled(false);
    for (QPushButton* b : {KamButton16, KamButton13, KamButton14, KamButton15})
        b->setEnabled(false);
    Play1->setEnabled(true);
    ShowStoppedDisplays();
    if (!DVDGraph.Navigator().Stop())
        return;
    ShowStopped();
    ResetVolumeLabels();
    ClearAfterStop();
}

// The stop domain: the navigator has stopped by itself, whatever it answers to Stop.
void TSolvane::ResetToStopped() {
    // Does the work of StopPlayback on labels, displays and state, but lets no answer of the
    // navigator cut it short. It leaves the recording alone.
    ResetVolumeLabels();
    ResetDisplays();
    ShowStoppedDisplays();
    DVDGraph.Navigator().Stop();
    ShowStopped();
    ClearAfterStop();
}

// The disc left the drive: nothing is left to stop.
void TSolvane::DiscEjected() {
    ResetDisplays();
    ShowStoppedDisplays();
    ShowStopped();
    ClearAfterStop();
}

void TSolvane::ResetDisplays() {
    MMSlider1->SetValue(0);
    // The meters go off here, before ClearAfterStop resets the statistics. MMConnector2Trigger
    // ignores a buffer that arrives once the capture has stopped, so a late one cannot write over
    // the idle texts.
    SetMeterInput(QStringLiteral("off"));
    Label3->setText(QStringLiteral("Title:"));
    Label4->setText(QStringLiteral("Domain-"));
    setWindowTitle(IdleCaption);
}

void TSolvane::ShowStoppedDisplays() {
    ShowCoverPictures();
    SetTimeDisplays(ZeroTime);
    Tarnwickx3->SetText(QStringLiteral("Chap:"));
}

// A stopped player is never left paused, so the next Pause pauses.
void TSolvane::ShowStopped() {
    // StartPlayback looks for exactly this 100 to use the existing graph again instead of creating
    // one.
    StoppedMarker = 100;
    ElPanel2->show();
    VideoWindow->hide();
    DVDGraph.GraphState = gsStopped;
    PausedFlag = false;
}

// Belongs after ResetDisplays, as in all three callers, because the meters must be off before the
// status panels get their idle texts.
void TSolvane::ClearAfterStop() {
    ClearTitleChapterMenu();
    ResetStatistics();
}

void TSolvane::ResetVolumeLabels() {
    Label19->setText(QStringLiteral("NumOfVolumes-"));
    Label20->setText(QStringLiteral("Current Root-"));
    Label22->setText(QStringLiteral("NumOfTitles-"));
    Label21->setText(QStringLiteral("DVD Disc Side-"));
    Label9->setText(QStringLiteral("DVD Engine Closed"));
    Label10->setText(QStringLiteral("Waiting for Rendering...."));
    // Takes back the ticks that StartPlayback sets when no stream failed.
    for (int i = 0; i < streamsx->count(); ++i)
        streamsx->item(i)->setCheckState(Qt::Unchecked);
}

void TSolvane::SetTimeDisplays(const QString& text) {
    mp3dvd->SetText(text);
    tarnwickx2->SetText(text);
}

void TSolvane::TogglePause() {
    // During a scan the pause command returns to normal speed and does not pause; a second press
    // then pauses. With nothing rendered, or stopped, it does nothing.
    switch (DVDGraph.GraphState) {
    case gsScanning:
        PlayAtNormalSpeed();
        return;
    case gsNothing:
    case gsStopped:
        return;
    default:
        break;
    }
    TDVDNavigator& nav = DVDGraph.Navigator();
    // The flag tells which way to switch. In both branches the navigator has to accept the command
    // before flag, state, meters or track actions change.
    if (PausedFlag) {
        if (!nav.Run())
            return;
        DVDGraph.GraphState = gsPlaying;
        PausedFlag = false;
        TrackUp1->setEnabled(true);
        TrackDown1->setEnabled(true);
        SetMeterInput(QStringLiteral("on"));
    } else {
        if (!nav.Pause())
            return;
        DVDGraph.GraphState = gsPaused;
        PausedFlag = true;
        SetMeterInput(QStringLiteral("off"));
        TrackUp1->setEnabled(false);
        TrackDown1->setEnabled(false);
    }
}

// Scanning runs at the chosen speed (2.0 when none was chosen); a second press, like a
// press while paused, returns to playing. Nothing rendered or stopped: nothing to scan.
void TSolvane::Scan(bool forward) {
    // A press while paused or scanning is used up by the return to playing, so it never starts a
    // scan in the other direction at once.
    if (LeavePauseOrScan() || DVDGraph.GraphState != gsPlaying)
        return;
    const QString chosen = forward ? ForwardScanSpeed : BackScanSpeed;
    bool ok = false;
    double speed = chosen.toDouble(&ok);
    if (!ok)
        speed = 2.0;
    TDVDNavigator& nav = DVDGraph.Navigator();
    // A refused scan leaves the state at gsPlaying. The meters are not touched, so they keep
    // running during a scan.
    if (forward ? nav.PlayForwards(speed) : nav.PlayBackwards(speed))
        DVDGraph.GraphState = gsScanning;
}

void TSolvane::PlayChapterStep(bool next) {
    if (DVDGraph.GraphState == gsNothing || DVDGraph.GraphState == gsStopped)
        return;
    // The player first goes back to normal playing; the result is not needed, since the step is
    // tried in either case.
    LeavePauseOrScan();
    TDVDNavigator& nav = DVDGraph.Navigator();
    // A command that does not arrive in time counts as refused, which changes nothing here.
    if (next ? nav.PlayNextChapter() : nav.PlayPrevChapter())
        nav.WaitForCommand();
    // Asked only after the wait, so that the title is the one reached by the step and not the one
    // it started from.
    TDVDPlaybackLocation at;
    if (nav.GetCurrentLocation(at))
        EnableTitlesForChapterPlay(at.Title);
}

// The chapters of the title now playing decide.
void TSolvane::EnableTitlesForChapterPlay(int title) {
    TDVDNavigator& nav = DVDGraph.Navigator();
    std::uint32_t forbidden = 0;
    int chapters = 0;
    // A set bit in the mask means that the operation is forbidden. The chapters are counted only
    // if chapter play is allowed, and a title with none enables nothing. This method only enables
    // the menu; StopPlayback is what disables it.
    if (nav.GetCurrentUOPS(forbidden) && !(forbidden & DVDUOP::PlayChapter) &&
        nav.GetNumberOfChapters(title, chapters) && chapters != 0)
        TitlesChapters1->menuAction()->setEnabled(true);
}

void TSolvane::ReplayChapter() {
    if (DVDGraph.GraphState == gsPlaying)
        DVDGraph.Navigator().ReplayChapter();
}

void TSolvane::ResumeDVDPlayback() {
    DVDGraph.Navigator().Resume();
}

void TSolvane::SubMenuReturn() {
    DVDGraph.Navigator().ReturnFromSubmenu();
}

// --- The position slider ----------------------------------------------------------------

void TSolvane::MMSlider1Track() {
    // While DraggingSlider is set, the time events leave the slider alone and it does not jump
    // away under the mouse. If the location cannot be read, the flag stays as it was.
    TDVDPlaybackLocation at;
    if (DVDGraph.Navigator().GetCurrentLocation(at) && (at.Time.Minutes != 0 || at.Time.Seconds != 0))
        DraggingSlider = true;
}

// Every release ends the drag, so the slider follows the time events again whatever the
// seek's outcome; a seek that is refused or not possible puts the slider to 0.
void TSolvane::MMSlider1TrackEnd() {
    // Cleared ahead of the guarded part, so that a failing seek cannot leave the slider cut off
    // from the time events.
    DraggingSlider = false;
    bool arrived = false;
    RunGuarded([&] {
        // This leaves only the lambda: arrived stays false, and the slider goes to 0 below.
        if (DVDGraph.GraphState != gsPlaying)
            return;
        const auto p = std::int64_t(MMSlider1->Value());
        TDVDTime at;
        // The slider counts in seconds, as updatetimec sets its upper end. For 5025 the hours are
        // 5025 / 3600 = 1, the minutes 83 - 60 = 23 and the seconds 5025 % 60 = 45, which is
        // 1:23:45.
        at.Hours = int(p / 3600);
        at.Minutes = int(p / 60 - std::int64_t(at.Hours) * 60);
        at.Seconds = int(p % 60);
        at.Frames = 1;
        TDVDNavigator& nav = DVDGraph.Navigator();
        // The wait happens only for a seek that was accepted, and both must succeed for the slider
        // to keep the place where it was released.
        arrived = nav.PlayAtTime(at) && nav.WaitForCommand();
    });
    if (!arrived)
        MMSlider1->SetValue(0);
}

// Makes the slider as long as the title, in seconds, so that its value and the playing time are
// the same number. If the length cannot be read, the old upper end stays.
void TSolvane::updatetimec() {
    if (DVDGraph.GraphState != gsPlaying)
        return;
    TDVDTime total;
    if (DVDGraph.Navigator().GetTotalTitleTime(total))
        MMSlider1->SetMax(total.TotalSeconds());
}

// --- The navigator's events -------------------------------------------------------------

void TSolvane::GraphEvent(const TDVDEvent& e) {
    // Hands each event to its handler. The kind decides which member is read: Domain for a change
    // of domain, Value for titles, chapters and permitted operations, Time for the clock and Error
    // for errors.
    switch (e.Kind) {
    case TDVDEventKind::DomainChange:
        switch (e.Domain) {
        case TDVDDomain::FirstPlay:
            GraphEventDVDDomainFirstPlay();
            break;
        case TDVDDomain::Title:
            Label4->setText(QStringLiteral("Loaded Domain"));
            break;
        case TDVDDomain::VideoTitleSetMenu:
            Label4->setText(QStringLiteral("Title SetMenu"));
            break;
        case TDVDDomain::VideoManagerMenu:
            Label4->setText(QStringLiteral("Video Manager"));
            break;
        case TDVDDomain::Stop:
            GraphEventDVDDomainStop();
            break;
        }
        break;
    case TDVDEventKind::TitleChange:
        GraphEventDVDTitleChange(int(e.Value));
        break;
    case TDVDEventKind::ChapterStart:
        GraphEventDVDChapterStart(int(e.Value));
        break;
    case TDVDEventKind::CurrentHMSFTime:
        GraphEventDVDCurrentHMSFTime(e.Time);
        break;
    case TDVDEventKind::ValidUOPSChange:
        GraphEventDVDValidUOPSChange(e.Value);
        break;
    case TDVDEventKind::DiscEjected:
        DiscEjected();
        break;
    case TDVDEventKind::Error:
        GraphEventDVDError(e.Error);
        break;
    }
}

// Linux has no drive letters: the caption carries the volume label of what was rendered
// (none for a VIDEO_TS folder).
void TSolvane::GraphEventDVDDomainFirstPlay() {
    // A drag left over from before would keep the time events from moving the slider for the new
    // disc.
    DraggingSlider = false;
    // Caption and menu are guarded separately, so a failure to get the label does not keep the
    // menu from being built.
    RunGuarded([this] { setWindowTitle(PlayingCaption + DVDGraph.Navigator().VolumeLabel()); });
    RunGuarded([this] { BuildTitleChapterMenu(); });
}

void TSolvane::GraphEventDVDDomainStop() {
    ResetToStopped();
    SetTimeDisplays(ZeroTime);
}

void TSolvane::GraphEventDVDTitleChange(int title) {
    Label3->setText(QStringLiteral("Title: ") + QString::number(title));
    TDVDPlaybackLocation at;
    // Without a location only the label has changed; neither the slider's length nor the title
    // menu is brought up to date.
    if (!DVDGraph.Navigator().GetCurrentLocation(at))
        return;
    // The length is asked for only when the title differs from the last one seen.
    if (at.Title != FLastTitle)
        updatetimec();
    FLastTitle = at.Title;
    TitleCheck(title);
}

void TSolvane::GraphEventDVDChapterStart(int chapter) {
    Tarnwickx3->SetText(QStringLiteral("Chap-") + QString::number(chapter));
    ChapterCheck();
}

void TSolvane::GraphEventDVDCurrentHMSFTime(const TDVDTime& time) {
    // Only the slider waits for the end of a drag; the time displays keep running. At 0:05:30 the
    // slider stands at 330 and the displays show "00:05:30".
    if (!DraggingSlider)
        MMSlider1->SetValue(time.TotalSeconds());
    SetTimeDisplays(TimeText(time.Hours, time.Minutes, time.Seconds));
}

// Only reports the error: the playing state, the displays and the commands stay as they are.
void TSolvane::GraphEventDVDError(TDVDError error) {
    MessageDlg(ErrorText(error), mtWarning, mbOK);
}
