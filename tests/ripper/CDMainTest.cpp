/*
 * Exercises the ripper's main window as a user would meet it, with cue images put into emulated
 * drives and with answers queued for its message boxes. A test usually puts a disc in, opens the
 * window on that drive, calls a handler or triggers an action, then compares what the widgets show
 * with the state of the reader. The drive list and the registry outlive a window, so a test can
 * close one window and see in the next what was kept. Tests that depend on the poll stop its timer
 * and call the handler themselves, and playback moves on by a fake clock instead of real time.
 */
#include "ripper/CDMain.h"

#include "RipperWindow.h"
#include "audio/acm/MMACMCvt.h"
#include "audio/lame/LameCoder.h"
#include "platform/mmsystem/AcmAdpcm.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Registry.h"
#include "ripper/CDConfig.h"
#include "ripper/CDISRC.h"
#include "ripper/KestrowSettings.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

// The fixture's helpers turn whole widgets into string lists, so one comparison covers every row
// and a failure prints the differing text.
class CDMain : public TRipperWindow {
protected:
    static QStringList ListRows(const TCDMainForm& f) {
        QStringList rows;
        for (int i = 0; i < f.TrackList->count(); ++i)
            rows << f.TrackList->item(i)->text();
        return rows;
    }
    // A row is the main text followed by the first five columns, joined by bars. The ISRC column
    // is the last one and is left out here; the ISRC test reads it by its position from the end.
    static QStringList TreeRows(const TCDMainForm& f) {
        QStringList rows;
        for (int i = 0; i < f.mainlist->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = f.mainlist->topLevelItem(i);
            QStringList cells{TCDMainForm::MainText(item)};
            for (int k = 0; k < 5; ++k)
                cells << TCDMainForm::ColumnText(item, k);
            rows << cells.join('|');
        }
        return rows;
    }
    static QStringList ComboRows(const QComboBox* combo) {
        QStringList rows;
        for (int i = 0; i < combo->count(); ++i)
            rows << combo->itemText(i);
        return rows;
    }
    // The commands the poll sets: ISRC, play, stop, previous, next, eject.
    static std::vector<bool> Commands(const TCDMainForm& f) {
        return {f.ReadISRCCode1->isEnabled(), f.btnplay->isEnabled(), f.btnstop->isEnabled(),
                f.btnprev->isEnabled(),       f.btnnext->isEnabled(), f.btneject->isEnabled()};
    }
};

// Frames as the window's time text, worked out apart from it.
QString TimeText(int frames) {
    // There are 75 frames in a second, so 4500 make a minute and 270000 an hour. For 13720 frames
    // the hours are 0, the minutes 13720 / 4500 = 3, the seconds 182 % 60 = 2 and the rest 13720 %
    // 75 = 70, which gives 0:03:02.70.
    return QString::asprintf("%d:%02d:%02d.%02d", frames / 270000, frames / 4500 % 60, frames / 75 % 60,
                             frames % 75);
}

} // namespace

TEST_F(CDMain, StartUpTakesTheRegistryAndSelectsTheDriveASecondLater) {
    const int first = Insert(AudioDisc({300, 300}), "a");
    const int second = TCdDriveList::Instance().AddImage(MakeCueDisc(Dir.path(), AudioDisc({500}), "b").Cue);
    const int n = TCdDriveList::Instance().Count();
    // The expected rows are built from the drive list, since drives of the machine itself may be
    // counted too. Letters run from D in list order.
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << "<" + QString(QChar('D' + i)) + ":>  " + TCdDriveList::Instance().Drive(i)->Name();
    Store("DeviceType" + QString::number(first), dtSONY);
    // A type outside the known ones must fall back to dtAUTO. The options dialog offers 25 types
    // and uses the type as row index, so 24 is the highest and 25 is one too many.
    Store("DeviceType" + QString::number(second), 25); // no such type
    // The stored drive index is clamped to the list: -3 becomes 0, a valid index stays as it is,
    // and n + 5 becomes n - 1.
    for (auto [stored, chosen] : {std::pair{-3, 0}, {second, second}, {n + 5, n - 1}}) {
        SCOPED_TRACE(stored);
        Store("DeviceID", stored);
        // Each window is destroyed at the end of its pass before the event loop runs, so the
        // single-shot timer is seen armed but does not get to select a drive.
        TCDMainForm f;
        EXPECT_EQ(ComboRows(f.Devcombo), rows);
        EXPECT_EQ(f.Devcombo->currentIndex(), chosen);
        EXPECT_EQ(f.CDReader->Devices()[std::size_t(first)].DriveType, dtSONY);
        EXPECT_EQ(f.CDReader->Devices()[std::size_t(second)].DriveType, dtAUTO);
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_TRUE(f.Timer2->isActive() && f.Timer2->isSingleShot());
        EXPECT_EQ(f.Timer2->interval(), 1000);
        EXPECT_EQ(f.mainlist->topLevelItemCount(), 0); // nothing selected before the second is up
    }
    Store("DeviceID", first);
    TCDMainForm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Quarvel Studios - Kelbrook Technology- & Fenwright Version 1.9");
    EXPECT_EQ(f.PanelText(0), "no CD inserted");
    // Selection happens in a timer event, so the test has to pump messages until the two tracks
    // appear; five seconds leave ample room for the one-second timer.
    ASSERT_TRUE(WaitUntil([&] { return f.mainlist->topLevelItemCount() == 2; }, 5000));
    EXPECT_FALSE(f.Timer2->isActive());
    EXPECT_EQ(f.Label7->text(), "CD/DVD ROM Speed:=" + QString::number(f.CDRIP1->Speed));
    EXPECT_EQ(ComboRows(f.speedcombo),
              (QStringList{"Default", " 1.00 X", " 2.00 X", " 3.00 X", " 4.00 X", " 6.00 X", " 8.00 X"}));
    EXPECT_EQ(f.speedcombo->currentIndex(), 0);
    EXPECT_TRUE(f.ReadISRCCode1->isEnabled());
    // A chosen speed reaches the drive; "Default" hands over 65535, the drive's highest.
    auto drive = TCdDriveList::Instance().Drive(first);
    int maximum = 0, current = 0;
    f.SpeedComboChange(2);
    drive->Speeds(maximum, current);
    // Row 2 is " 2.00 X". Single speed is 44100 * 4 = 176400 bytes a second, so double speed is
    // 352.8 kB a second, which the drive reports as 353.
    EXPECT_EQ(current, 353);
    EXPECT_EQ(f.speedcombo->itemData(0).toInt(), 65535);
    f.SpeedComboChange(0);
    drive->Speeds(maximum, current);
    EXPECT_EQ(current, maximum);
}

TEST_F(CDMain, WithoutDrivesTheTimersStayOff) {
    // The empty case can only be seen when the list has no drives at all, so a machine with real
    // ones skips the test instead of failing it.
    if (TCdDriveList::Instance().Count() > 0)
        GTEST_SKIP() << "this machine has CD drives";
    TCDMainForm f;
    EXPECT_EQ(f.Devcombo->count(), 0);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(f.Timer2->isActive());
}

TEST_F(CDMain, TheTracksAreTheTableOfContentsOfCdInfo) {
    TCueDiscLayout layout;
    layout.Title = "Album";
    layout.Tracks = {CueAudio(9000), CueAudio(9605), CueAudio(13720), CueData(400),
                     CueAudio(301, true, true)};
    layout.Tracks[1].Title = "Second";
    TCDMainForm& f = Open(Insert(layout));
    const QStringList toc = CdInfoToc(Disc.Cue);
    // Five tracks give six rows, as the lead-out follows them. It is needed because a track's
    // length is the next row's start minus its own.
    ASSERT_EQ(toc.size(), 6);
    QStringList expectedList, expectedTree;
    for (int i = 0; i < 5; ++i) {
        const QStringList c = toc[i].split(' '), next = toc[i + 1].split(' ');
        const int frames = next[2].toInt() - c[2].toInt();
        // The table gives times as mm:ss:ff and the window shows h:mm:ss.ff, so the hour is put in
        // front and the last colon becomes a point. These times include the two seconds before the
        // first track: track 3 starts after 9000 + 9605 = 18605 frames, plus 150 makes 18755,
        // which is 0:04:10.05.
        const QString start = "0:" + c[1].left(5) + "." + c[1].right(2);
        const QString length = TimeText(frames);
        // An audio sector holds 2352 bytes. Track 3 takes 13720 * 2352 / 1048576 = 30.77 MB; the
        // list shows both decimals, while the tree cuts the value to 30MB without rounding.
        const double mb = frames * 2352.0 / 1048576.0;
        const QString copy = c[4] == "yes" ? "Yes" : "No";
        const QString title = layout.Tracks[std::size_t(i)].Title;
        expectedList << QString("%1\t%2\t%3\t%4\t%5 MB\t%6\t%7\t---")
                            .arg(c[0].toInt(), 2, 10, QChar('0'))
                            .arg(title, start, length, QString::number(mb, 'f', 2), copy,
                                 c[5] == "yes" ? "Yes" : "No");
        // The tree says "Track n" even for the track with a CD-Text title; at this point only the
        // list shows that title.
        expectedTree
            << QStringList{"Track " + c[0], c[0], start, length, QString::number(int(mb)) + "MB", copy}.join(
                   '|');
    }
    EXPECT_EQ(ListRows(f), expectedList);
    EXPECT_EQ(TreeRows(f), expectedTree);
    // One row is also spelled out in full, so a mistake shared by the window and the calculation
    // above can't go unnoticed.
    EXPECT_EQ(ListRows(f)[2], "03\t\t0:04:10.05\t0:03:02.70\t30.77 MB\tNo\tNo\t---");
    EXPECT_FALSE(f.TrackList->IsAudio(3));
    EXPECT_TRUE(f.HasCDText);
    EXPECT_EQ(f.edittitle->text(), "Album");
    EXPECT_EQ(f.TrackList->currentRow(), 0);
    EXPECT_TRUE(f.TrackList->item(0)->isSelected());
    EXPECT_EQ(f.DiscIdentity, qint64(f.CDReader->GetDiscIdentity()));

    // CDDB titles name the audio tracks in order, the data track keeps its place.
    f.CDDB->TrackTitles = {"One", "Two", "Three", "Four"};
    f.CDDB->CDDBDiscTitle = "Artist / Album";
    f.DisplayTOC(false);
    QStringList titles, tree;
    for (int i = 0; i < f.TrackList->count(); ++i) {
        titles << ListRows(f)[i].split('\t')[1];
        tree << TCDMainForm::MainText(f.mainlist->topLevelItem(i));
    }
    EXPECT_EQ(titles, (QStringList{"One", "Two", "Three", "", "Four"}));
    EXPECT_EQ(tree, (QStringList{"One", "Two", "Three", "Track 4", "Four"}));
    EXPECT_EQ(f.edittitle->text(), "Artist / Album");

    // The focused tree row selects its list row alone and shows its name and length.
    f.mainlist->setCurrentItem(f.mainlist->topLevelItem(2));
    EXPECT_EQ(f.TrackList->selectedItems(), QList<QListWidgetItem*>{f.TrackList->item(2)});
    EXPECT_EQ(f.PanelText(2), "Track Name: Three");
    EXPECT_EQ(f.PanelText(1), "Playtime: 0:03:02.70");
    // The selection commands act on the list and the tree shows what they chose.
    f.SelectAll1Click();
    EXPECT_EQ(f.TrackList->selectedItems().size(), 5);
    EXPECT_EQ(f.mainlist->selectedItems().size(), 5);
    // Inverting rows 0 and 3 out of five leaves 1, 2 and 4. The selection is changed in the list,
    // and the tree must follow it.
    Select(f, {0, 3});
    f.InvertSelection1Click();
    EXPECT_EQ(f.TrackList->selectedItems().size(), 3);
    EXPECT_FALSE(f.TrackList->item(0)->isSelected());
    QList<int> shown;
    for (QTreeWidgetItem* item : f.mainlist->selectedItems())
        shown << f.mainlist->indexOfTopLevelItem(item);
    // The order in which the tree returns its selected items is not something to rely on, so the
    // row numbers are sorted before comparing.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<int>{1, 2, 4}));
}

TEST_F(CDMain, AnUnreadableTableOfContentsIsReportedAndTheSelectionGoesOn) {
    const int drive = Insert(AudioDisc({300}));
    TCdDriveList::Instance().Drive(drive)->SetTocUnreadable(true); // a damaged lead-in
    // The answer is queued before the window opens, because the message box comes up while the
    // drive is being selected.
    Boxes.Answer(mrOk);
    TCDMainForm& f = Open(drive);
    EXPECT_EQ(Boxes.Texts(), QStringList{"Unable to read CD directory"});
    EXPECT_EQ(f.mainlist->topLevelItemCount(), 0);
    // Filling the speed list comes after the failed read, so its presence shows that the selection
    // was carried through to the end.
    EXPECT_GE(f.speedcombo->count(), 1);
    EXPECT_EQ(f.speedcombo->itemText(0), "Default");
}

TEST_F(CDMain, ThePollFollowsTheDrive) {
    TCueDiscLayout layout = AudioDisc({750, 750, 750});
    layout.Tracks[0].Title = "First";
    layout.Tracks[1].Title = "Second";
    const int drive = Insert(layout);
    TFakeSleeper clock;
    TCDMainForm& f = Open(drive);
    // With the timer stopped, the window changes only when the test calls the handler, so each
    // expectation belongs to one known poll.
    f.Timer1->stop();
    f.Timer1Timer();
    EXPECT_EQ(Commands(f), (std::vector<bool>{true, true, false, false, false, true}));
    EXPECT_EQ(f.PanelText(0), "CD Inserted");
    EXPECT_EQ(f.PanelText(2), "Track: 01 - First");

    // Track entries count from 0, so entry 1 is track 2. Playback is started on the reader
    // directly, past the window's own button, to prove that the poll takes its state from the
    // drive.
    f.CDReader->PlayRange(f.CDReader->GetTrackEntry(1).Start, f.CDReader->GetTrackEntry(1).Length);
    f.Timer1Timer();
    EXPECT_EQ(Commands(f), (std::vector<bool>{true, false, true, true, true, true}));
    EXPECT_EQ(f.PanelText(2), "Track: 02 - Second");
    f.btnstopClick();

    // Door open: the disc is forgotten; closed again, it shows once more.
    f.btnejectClick();
    f.Timer1Timer();
    EXPECT_EQ(f.PanelText(0), "no CD Inserted");
    EXPECT_EQ(f.DiscIdentity, -1);
    EXPECT_EQ(f.mainlist->topLevelItemCount(), 0);
    EXPECT_EQ(f.TrackList->count(), 0);
    EXPECT_EQ(f.edittitle->text(), "");
    EXPECT_EQ(f.PanelText(2), "");
    EXPECT_EQ(Commands(f), (std::vector<bool>{false, false, false, false, false, true}));
    f.btnejectClick();
    f.Timer1Timer();
    EXPECT_EQ(f.PanelText(0), "CD Inserted");
    EXPECT_EQ(f.mainlist->topLevelItemCount(), 3);

    // Another disc put in while the door was open shows its own tracks.
    f.btnejectClick();
    f.Timer1Timer();
    const TCueDisc other = MakeCueDisc(Dir.path(), AudioDisc({100, 100}), "other");
    // The image is changed while the window already shows no disc, so the poll after closing must
    // read the new table of contents. This disc has no titles, hence "Track: 01" without a dash
    // and name.
    TCdDriveList::Instance().Drive(drive)->SetImage(other.Cue);
    f.btnejectClick();
    f.Timer1Timer();
    EXPECT_EQ(f.mainlist->topLevelItemCount(), 2);
    EXPECT_EQ(f.PanelText(2), "Track: 01");

    // An empty drive with its door closed.
    TCdDriveList::Instance().Drive(drive)->SetImage({});
    f.Timer1Timer();
    // The status of an empty, closed drive is not fixed here. The expected commands are derived
    // from whatever the drive reports, so the test checks that the window follows the command
    // table for that status.
    const int status = f.CDReader->GetStatus();
    EXPECT_EQ(f.PanelText(0), "no CD Inserted");
    EXPECT_EQ(f.mainlist->topLevelItemCount(), 0);
    const TDriveCommands c = DriveCommands(status);
    EXPECT_EQ(Commands(f), (std::vector<bool>{c.ReadISRC, c.Play, c.Stop, c.Prev, c.Next, c.Eject}));
}

TEST_F(CDMain, PlaybackPlaysTheFirstRunOfSelectedAudioTracks) {
    // Each track has 750 frames, which is ten seconds of playback.
    const int drive = Insert(AudioDisc({750, 750, 750, 750, 750}));
    TFakeSleeper clock;
    TCDMainForm& f = Open(drive);
    f.Timer1->stop();
    f.Timer1Timer();
    // Rows 1 and 2 are tracks 2 and 3 and touch each other; row 4 is track 5, with an unselected
    // track between. Only the first run is played, so playback ends after 20 seconds.
    Select(f, {1, 2, 4});
    f.btnplayClick();
    EXPECT_EQ(f.CDReader->GetStatus(), 2);
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 2);
    clock.Sleep(19900); // tracks 2 and 3 last 20 seconds
    EXPECT_EQ(f.CDReader->GetStatus(), 2);
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 3);
    // The clock now stands at 20.1 seconds, just past the end of track 3. Status 1 instead of 2
    // shows that playback did not run on into track 4 or jump to track 5.
    clock.Sleep(200);
    EXPECT_EQ(f.CDReader->GetStatus(), 1);

    f.Timer1Timer();
    Select(f, {});
    Boxes.Answer(mrOk);
    f.btnplayClick();
    EXPECT_EQ(Boxes.Texts(), QStringList{"No Audio Track selected !"});
    EXPECT_EQ(Boxes.Shown()[0].Type, mtInformation);
    EXPECT_EQ(f.CDReader->GetStatus(), 1);

    // Next after the last track is the first, previous before the first the last.
    Select(f, {4});
    f.btnplayClick();
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 5);
    f.btnnextClick();
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 1);
    f.btnprevClick();
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 5);
    f.btnprevClick();
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 4);
    f.btnnextClick();
    EXPECT_EQ(f.CDReader->GetCurrentTrack(), 5);
    // Slightly more than the ten seconds of track 5 pass, so the range started by the next button
    // must be over by now.
    clock.Sleep(10100);
    EXPECT_EQ(f.CDReader->GetStatus(), 1); // one track's length

    f.btnejectClick();
    EXPECT_EQ(f.CDReader->GetStatus(), 5);
    f.btnejectClick();
    EXPECT_EQ(f.CDReader->GetStatus(), 1);
}

namespace {

// Acts on the ISRC window while the reading loop pumps messages, at the first pump after its
// label reads text. The loop moves the gauge, then the label, then pumps: each move of the
// gauge posts a look at the label to that pump.
class TWhileReading {
public:
    TWhileReading(const QString& text, std::function<void(TCDISRCDlg&)> action)
        : FShown("CDISRCDlg", [this, text, action](QWidget* window) {
              auto* dlg = static_cast<TCDISRCDlg*>(window);
              // Returns true once the action has run, which tells the gauge watcher that its work
              // is done. The text and the action are captured by value because the constructor's
              // arguments are gone when later looks take place.
              auto look = [dlg, text, action] {
                  if (dlg->Label1->text() != text)
                      return false;
                  action(*dlg);
                  return true;
              };
              // The label may already read the wanted text when the dialog appears; the gauge is
              // watched only if it does not.
              if (!look())
                  AtEachGaugeMove(dlg->Gauge1, look);
          }) {}

private:
    TWhenNamedShown FShown;
};

} // namespace

TEST_F(CDMain, ISRCCodesAreReadAndACancelKeepsThoseRead) {
    TCueDiscLayout layout;
    const QStringList codes = {"DEA120000001", "DEA120000002", "DEA120000003", "DEA120000004"};
    for (const QString& code : codes)
        layout.Tracks.push_back(CueText(100, "Title", "Artist", code));
    TCDMainForm& f = Open(Insert(layout));
    // What the tree shows under "ISRC", which the hidden list holds too.
    auto isrcColumn = [&] {
        QStringList shown, held;
        for (int i = 0; i < f.mainlist->topLevelItemCount(); ++i)
            shown << f.mainlist->topLevelItem(i)->text(f.mainlist->columnCount() - 1);
        for (const QString& row : ListRows(f))
            held << row.split('\t').last();
        EXPECT_EQ(f.mainlist->headerItem()->text(f.mainlist->columnCount() - 1), "ISRC");
        EXPECT_EQ(shown, held);
        return shown;
    };
    EXPECT_EQ(isrcColumn(), (QStringList{"---", "---", "---", "---"}));

    // Starts as false and is checked after the command returns, so the test also fails if the
    // dialog's action never ran.
    bool wasBusy = false;
    TWhileReading cancel("Reading Track 3", [&](TCDISRCDlg& dlg) {
        wasBusy = f.Busy() && !f.btnplay->isEnabled() && !f.Devcombo->isEnabled() && !f.Timer1->isActive();
        EXPECT_EQ(dlg.windowTitle(), "Read ISRC-Codes");
        // Two of the four tracks are done when the third begins, hence 50. Cancelling here must
        // keep codes 0 and 1 and leave the other two unread.
        EXPECT_EQ(dlg.Gauge1->value(), 50);
        dlg.btnCancel->click();
    });
    Trigger(&f, "ReadISRCCode1");
    EXPECT_TRUE(wasBusy);
    EXPECT_EQ(f.ISRCCodes[0], codes[0]);
    EXPECT_EQ(f.ISRCCodes[1], codes[1]);
    EXPECT_EQ(f.ISRCCodes[2], "");
    EXPECT_EQ(isrcColumn(), (QStringList{codes[0], codes[1], "---", "---"}));
    EXPECT_EQ(f.findChild<QWidget*>("CDISRCDlg"), nullptr);
    EXPECT_TRUE(f.Devcombo->isEnabled());
    EXPECT_TRUE(f.Timer1->isActive());

    // The watch acts only once: it is still in scope here, yet this second reading gets past track
    // 3 and fills in all four codes.
    Trigger(&f, "ReadISRCCode1");
    EXPECT_EQ(isrcColumn(), codes);
    // A new drive selection forgets them.
    f.DevcomboChange();
    EXPECT_EQ(isrcColumn(), (QStringList{"---", "---", "---", "---"}));
}

TEST_F(CDMain, ClosingTheWindowDuringTheISRCLoopEndsItFirst) {
    TCueDiscLayout layout;
    for (int i = 0; i < 5; ++i)
        layout.Tracks.push_back(CueText(100, "Title", "Artist", QString("DEA12000000%1").arg(i)));
    TCDMainForm& f = Open(Insert(layout));
    f.show();
    bool stillOpen = false;
    TWhileReading close("Reading Track 2", [&](TCDISRCDlg&) {
        f.close();
        // Form is tested first, since it turns null when the window is deleted and f would then
        // refer to a dead object. The same reason makes the check after the command an ASSERT.
        stillOpen = Form && f.isVisible();
    });
    Trigger(&f, "ReadISRCCode1");
    EXPECT_TRUE(stillOpen);
    ASSERT_TRUE(Form);
    EXPECT_EQ(f.ISRCCodes[1], ""); // the loop ended after the first track
    // The close asked for inside the loop is completed later from the event loop, so messages must
    // be pumped until the window is gone. From then on f must not be used.
    EXPECT_TRUE(WaitUntil([&] { return Form.isNull(); }));
    EXPECT_EQ(CDMainForm, nullptr);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(KestrowKey, false));
    EXPECT_TRUE(reg.ValueExists("BlockCount")); // the close did its work
}

TEST_F(CDMain, TheOptionsReachTheReaderOnlyWithOK) {
    TCDMainForm& f = Open(Insert(AudioDisc({100})));
    // Runs the options dialog once with the same changes and leaves it by the given button. The
    // first expectations describe untouched settings, so on the second run they also prove that
    // Cancel left nothing behind.
    auto change = [&](const char* button, QString* device) {
        const TWhenNamedShown options("ConfigDlg", [button, device](QWidget* window) {
            auto* d = static_cast<TConfigDlg*>(window);
            EXPECT_EQ(d->windowTitle(), "Options");
            *device = d->DeviceEdit->text();
            EXPECT_EQ(d->DriveTypeBox->count(), 25);
            EXPECT_TRUE(d->CopyModes[cmBurst]->isChecked());
            EXPECT_EQ(d->BlockEdit->text(), "26");
            // The row index of the box is the drive type itself.
            d->DriveTypeBox->setCurrentIndex(dtSONY);
            d->CopyModes[cmSync]->setChecked(true);
            // The spin box and the edit field follow each other: setting 7 shows in the field at
            // once, while text put into the field reaches the spin box through BlockEditExit.
            d->UpDown1->setValue(7);
            EXPECT_EQ(d->BlockEdit->text(), "7");
            d->BlockEdit->setText("12");
            d->BlockEditExit();
            EXPECT_EQ(d->UpDown1->value(), 12);
            d->IgnoreSpeedBox->setChecked(true);
            Click(d, button);
        });
        f.ConfigDriveClick();
        EXPECT_TRUE(options.Fired());
    };
    QString device;
    change("CancelBtn", &device);
    EXPECT_EQ(device, DriveRowText(*f.CDReader, f.CDReader->DeviceID()));
    EXPECT_EQ(f.CDReader->DeviceType(), dtAUTO);
    EXPECT_EQ(f.CDReader->CopyMode(), cmBurst);
    EXPECT_EQ(f.CDReader->BlockCount(), 26);
    EXPECT_FALSE(f.CDReader->IgnoreSpeed());
    change("OKBtn", &device);
    EXPECT_EQ(f.CDReader->DeviceType(), dtSONY);
    EXPECT_EQ(f.CDReader->CopyMode(), cmSync);
    EXPECT_EQ(f.CDReader->BlockCount(), 12);
    EXPECT_TRUE(f.CDReader->IgnoreSpeed());
}

TEST_F(CDMain, SettingsComeBackFromTheRegistryAndThePropertySaver) {
    const int first = Insert(AudioDisc({100}), "a");
    const int second = TCdDriveList::Instance().AddImage(MakeCueDisc(Dir.path(), AudioDisc({50}), "b").Cue);
    // Two formats are used because their sizes differ. A plain WAVEFORMATEX takes 18 bytes, while
    // IMA ADPCM appends two bytes for the samples per block, making 20; a save that ignored the
    // extra bytes would lose them.
    const TWaveFormatBytes ima = ImaAdpcmFormat(44100, 2);
    // Zeroing the structure matters: cbSize stays 0, so no extra bytes are counted. One 16-bit
    // channel gives a block of 2 bytes and 22050 * 2 = 44100 bytes a second.
    TWaveFormatEx mono{};
    mono.wFormatTag = WAVE_FORMAT_PCM;
    mono.nChannels = 1;
    mono.nSamplesPerSec = 22050;
    mono.wBitsPerSample = 16;
    mono.nBlockAlign = 2;
    mono.nAvgBytesPerSec = 44100;
    const std::pair<const TWaveFormatEx*, int> formats[] = {
        {&mono, 18}, {reinterpret_cast<const TWaveFormatEx*>(ima.data()), 20}};
    for (const auto& [format, size] : formats) {
        SCOPED_TRACE(size);
        {
            TCDMainForm& f = Open(second);
            f.show();
            f.ACMConverter->SetPWaveFormat(format);
            f.CDReader->SetBlockCount(33);
            f.CDReader->SetCopyMode(cmNormal);
            f.CDReader->SetIgnoreSpeed(true);
            // One type goes to a drive that is not selected and the other to the selected one, so
            // the test sees that types are kept for each drive separately.
            f.CDReader->SetDeviceTypeOf(first, dtPLEXTOR);
            f.CDReader->SetDeviceType(dtTEAC);
            f.CDDB->Server = "cddb.example.org";
            f.CDDB->SetEmail("ripper@example.org");
            f.CDDB->SetHostName("studio");
            f.CDDB->Port = 8880;
            f.CDDBLocation = "Harbour Street";
            f.close();
            // A closed window deletes itself from the event loop. Waiting for that makes sure its
            // saving is finished before the registry is read.
            ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); }));
        }
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(KestrowKey, false));
            const QByteArray stored = reg.ReadBinaryData("WaveFormat");
            EXPECT_EQ(stored.size(), size);
            EXPECT_EQ(stored, QByteArray(reinterpret_cast<const char*>(format), size));
            EXPECT_EQ(reg.ReadString("CDDBServer"), "cddb.example.org");
            EXPECT_EQ(reg.ReadString("CDDBEmail"), "ripper@example.org");
            EXPECT_EQ(reg.ReadInteger("DeviceID"), second);
        }
        EXPECT_TRUE(QFile::exists(App.File("kelbrookzrc.bin")));
        // Form only observes the window and does not own it, so this one, which is never closed,
        // is deleted by hand at the end of the pass.
        Form = new TCDMainForm;
        TCDMainForm& f = *Form;
        // What is checked before show() is restored by the constructor. The CDDB server, address,
        // host name and port are checked only afterwards, when the property saver has been loaded.
        EXPECT_EQ(f.Devcombo->currentIndex(), second);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.ACMConverter->GetPWaveFormat()), size),
                  QByteArray(reinterpret_cast<const char*>(format), size));
        EXPECT_EQ(f.CDReader->BlockCount(), 33);
        EXPECT_EQ(f.CDReader->CopyMode(), cmNormal);
        EXPECT_TRUE(f.CDReader->IgnoreSpeed());
        EXPECT_EQ(f.CDReader->Devices()[std::size_t(first)].DriveType, dtPLEXTOR);
        EXPECT_EQ(f.CDReader->Devices()[std::size_t(second)].DriveType, dtTEAC);
        EXPECT_EQ(f.CDDBLocation, "Harbour Street");
        EXPECT_EQ(f.CDDB->Server, "localhost"); // the window's server comes from the saver, on show
        f.show();
        EXPECT_EQ(f.CDDB->Server, "cddb.example.org");
        EXPECT_EQ(f.CDDB->Email(), "ripper@example.org");
        EXPECT_EQ(f.CDDB->HostName(), "studio");
        EXPECT_EQ(f.CDDB->Port, 8880);
        delete Form.data();
    }

    // Values out of range keep the window's own.
    Store("BlockCount", 0);
    Store("CopyMode", 3);
    Store("DeviceType" + QString::number(first), -1);
    {
        TRegistry reg;
        reg.OpenKey(KestrowKey, true);
        // At 17 bytes the stored format is one short of the smallest structure, so it must be
        // ignored and the default of 44100 samples a second stays.
        reg.WriteBinaryData("WaveFormat", QByteArray(17, 'x'));
    }
    TCDMainForm f;
    EXPECT_EQ(f.CDReader->BlockCount(), 26);
    EXPECT_EQ(f.CDReader->CopyMode(), cmBurst);
    EXPECT_EQ(f.CDReader->Devices()[std::size_t(first)].DriveType, dtAUTO);
    EXPECT_EQ(f.ACMConverter->GetPWaveFormat()->nSamplesPerSec, 44100u);
}

TEST_F(CDMain, RestoredCombosStayQuietAndRestoredCheckBoxesApply) {
    Insert(AudioDisc({100}));
    // Both windows get the same controls with the same names, items and starting states. Signals
    // are connected after the controls are filled, so setting them up isn't counted, and make must
    // run before show(), which restores them.
    auto make = [&](TCDMainForm& f, int& changes, int& clicks, QCheckBox*& box) {
        auto* combo = new QComboBox(&f);
        combo->setObjectName("combobox4");
        combo->addItems({"Stereo", "Joint stereo", "Dual channel", "Mono"});
        QObject::connect(combo, &QComboBox::activated, [&changes] { ++changes; });
        // currentIndexChanged is also emitted when code changes the index, so a count of 0 proves
        // that the restored combo box really kept quiet and not merely that no user touched it.
        QObject::connect(combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
        box = new QCheckBox(&f);
        box->setObjectName("CheckBox5");
        box->setChecked(true);
        QObject::connect(box, &QCheckBox::toggled, [&clicks] { ++clicks; });
        f.KeepCombo(combo);
        f.KeepCheckBox(box);
        return combo;
    };
    int changes = 0, clicks = 0;
    QCheckBox* box = nullptr;
    Form = new TCDMainForm;
    QComboBox* combo = make(*Form, changes, clicks, box);
    Form->show();
    combo->setCurrentIndex(3);
    box->setChecked(false);
    Form->close();
    ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); }));
    // The changes made by hand in the first window were counted as well, so the counters go back
    // to zero before the second window restores anything.
    changes = clicks = 0;
    TCDMainForm f;
    combo = make(f, changes, clicks, box);
    f.show();
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->currentText(), "Mono");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(box->isChecked());
    // The box starts checked and is restored as unchecked. toggled fires only on a real change of
    // state, so exactly one call shows that the restored value was applied through the normal
    // signal.
    EXPECT_EQ(clicks, 1);
}
