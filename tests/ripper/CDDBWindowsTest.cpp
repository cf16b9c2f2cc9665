// The ripper's CDDB road: the lookup with its progress and choice windows, and the CDDB
// settings, against the loopback CDDB server.

#include "RipperWindow.h"
#include "ripper/CDDB.h"
#include "ripper/CDDBPro.h"
#include "ripper/CDDBSel.h"
#include "ripper/MMCDDB.h"
#include "support/CddbServer.h"
#include "support/Gui.h"
#include "support/RecordingLauncher.h"
#include "support/WindowStack.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Drives a real ripper window through CDDB lookups and the CDDB settings, and checks what its
// windows show, what the server received and what is left afterwards. A test starts with Lookup,
// which inserts a disc, opens the window and calls Serve; Serve starts a scripted server, points
// the client at it and hangs a recorder on the client's state reports. The dialogs run inside the
// call that opens them, so their handlers (TWhenNamedShown) and the answers to message boxes
// (Boxes) have to be in place before that call. ExpectEverythingBack then checks that the main
// window is usable again and the progress window gone.
const QByteArray Matches211 =
    CddbList("211 Found inexact matches, list follows (until terminating `.')",
             {"rock 1502e403 Tarn Quartet / First Light", "jazz 2602e403 Burn/Second"});

// States and Scenes grow over the whole test, also across several Serve calls. A test that judges
// one lookup among several has to clear them first.
class CDDBWindows : public TRipperWindow {
protected:
    // Owned here and replaced for a new script. Counts and transcript belong to one server, so
    // they start from nothing after a replacement.
    std::unique_ptr<TCddbServer> Server;
    QStringList States;
    // For each state the client reported: whether the progress window showed and the main
    // window was disabled.
    QStringList Scenes;

    // Three tracks of 300 frames, four seconds each at 75 frames a second. The window has to exist
    // before Serve, which works on its CDDB client. The address is one the log-in accepts; tests
    // that need a bad or empty one set it afterwards.
    TCDMainForm& Lookup(const TCddbScript& script) {
        TCDMainForm& f = Open(Insert(AudioDisc({300, 300, 300})));
        f.show();
        Serve(f, script);
        f.CDDB->SetEmail("ripper@localhost");
        return f;
    }
    // Can be called again on the same window to change the script. It then wraps the recorder of
    // the call before, so a message is recorded once per call made so far: after two calls, twice.
    // Compare States as an exact list only after a single call.
    void Serve(TCDMainForm& f, const TCddbScript& script) {
        Server = std::make_unique<TCddbServer>(script);
        f.CDDB->Server = "127.0.0.1";
        f.CDDB->Port = Server->Port();
        f.CDDB->SetConnectTimeOut(TMMCDDB::MinTimeOut);
        // A copy, taken before the handler is replaced. The window's own handler runs first in the
        // new one, so the progress label already holds the message when it is compared below.
        auto shown = f.CDDB->OnState;
        f.CDDB->OnState = [this, &f, shown](QObject* sender, const QString& msg) {
            shown(sender, msg);
            States << msg;
            // One entry reads, for example, "Retrieving data... shown disabled". A progress window
            // that does not exist counts as hidden.
            Scenes << QString("%1 %2 %3")
                          .arg(msg)
                          .arg(CDDBProgress && CDDBProgress->isVisible() ? "shown" : "hidden")
                          .arg(f.isEnabled() ? "enabled" : "disabled");
            if (CDDBProgress) {
                EXPECT_EQ(CDDBProgress->Label1->text(), msg);
            }
        };
    }
    static QStringList Titles(const TCDMainForm& f) {
        QStringList titles;
        for (int i = 0; i < f.mainlist->topLevelItemCount(); ++i)
            titles << TCDMainForm::MainText(f.mainlist->topLevelItem(i));
        return titles;
    }
    static QStringList Rows(const TCDDBSelectDlg* dlg) {
        QStringList rows;
        for (int i = 0; i < dlg->ListBox->count(); ++i)
            rows << dlg->ListBox->item(i)->text();
        return rows;
    }
    // Presses the mouse in the choice window's list: on row k, or below the rows (-1).
    static void PressRow(TCDDBSelectDlg* dlg, int row) {
        // Item rectangles are in the viewport's coordinates, and the viewport is the widget that
        // takes the mouse in an item view.
        QWidget* viewport = dlg->ListBox->viewport();
        // The point for -1 lies three pixels above the bottom edge, which is below the rows as
        // long as they do not fill the list. The tests list two rows at most.
        const QPoint at = row >= 0 ? dlg->ListBox->visualItemRect(dlg->ListBox->item(row)).center()
                                   : QPoint(10, viewport->height() - 3);
        // A press without a release: the dialog has to take the choice on the press alone.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    }
    void ExpectEverythingBack(const TCDMainForm& f) {
        EXPECT_TRUE(f.isEnabled());
        EXPECT_EQ(CDDBProgress, nullptr);
        // The global pointer could be null while the window lives on, so the program's top-level
        // windows are searched by name too, hidden ones included.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_NE(w->objectName(), "CDDBProgress");
    }
};

// Query and read use the same category and disc id. With no titles the entry still has its disc
// title, which makes a lookup that succeeds but has nothing to name the tracks with.
TCddbScript Exact(const QList<QByteArray>& titles) {
    TCddbScript s;
    s.Query = CddbLine("200 rock 1502e403 Tarn Quartet / Songs of the Burn");
    s.ReadOther = CddbEntry("rock", "1502e403", {"Tarn Quartet / Songs of the Burn"}, titles);
    return s;
}

} // namespace

TEST_F(CDDBWindows, WithoutAnEmailAddressNothingIsSent) {
    TCDMainForm& f = Lookup(Exact({"One", "Two", "Three"}));
    f.CDDB->SetEmail({});
    // The box comes up inside the click below, so its answer is queued first.
    Boxes.Answer(mrOk);
    f.GetFromCDDB1Click();
    EXPECT_EQ(Boxes.Texts(), QStringList{NoEmailMessage});
    EXPECT_EQ(Boxes.Shown()[0].Type, mtInformation);
    // No greeting means the missing address was noticed before the server was talked to.
    EXPECT_EQ(Server->Count("greeting"), 0);
}

TEST_F(CDDBWindows, AnExactMatchNamesTheTracksAndALookupWithoutTitlesChangesNothing) {
    TCDMainForm& f = Lookup(Exact({"Morning", "Noon", "Evening"}));
    EXPECT_EQ(Titles(f), (QStringList{"Track 1", "Track 2", "Track 3"}));
    // The window must be the active one beforehand, or finding it active after the lookup would
    // not show that the activation came back.
    f.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &f; }));
    TWhenNamedShown progress("CDDBProgress", [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Connecting to 127.0.0.1");
        EXPECT_EQ(static_cast<TCDDBProgress*>(w)->btnCancel->text(), "&Abort");
    });
    Trigger(&f, "GetFromCDDB1");
    EXPECT_TRUE(progress.Fired());
    EXPECT_EQ(Titles(f), (QStringList{"Morning", "Noon", "Evening"}));
    EXPECT_EQ(f.edittitle->text(), "Tarn Quartet / Songs of the Burn");
    // The exact list holds because Serve has run once so far.
    EXPECT_EQ(States, (QStringList{"Finding Host...", "Logging in...", "Querying database...",
                                   "Retrieving data...", "Disconnecting..."}));
    // Covers the first and the last report as well: the progress window is up and the main window
    // locked from finding the host to disconnecting.
    for (const QString& scene : Scenes)
        EXPECT_TRUE(scene.endsWith("shown disabled")) << scene.toStdString();
    ExpectEverythingBack(f);
    // Waited for, since the window system hands the activation back in its own time.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &f; }));
    EXPECT_TRUE(Boxes.Texts().isEmpty());

    // An entry without track titles leaves the display as it is.
    Serve(f, Exact({}));
    f.GetFromCDDB1Click();
    // The entry was fetched from the new server, so the unchanged titles below come from its lack
    // of titles and not from a lookup that never got that far.
    EXPECT_EQ(Server->Count("read"), 1);
    EXPECT_EQ(Titles(f), (QStringList{"Morning", "Noon", "Evening"}));
}

TEST_F(CDDBWindows, AnInexactMatchReadsTheRowClickedAndNothingElse) {
    // The empty script is never used for a lookup; the loop serves a new one in each pass.
    TCDMainForm& f = Lookup({});
    // The client turns "rock 1502e403 Tarn Quartet / First Light" into artist, album, category and
    // disc id, parted by tabs. The second match has its slash without spaces, "Burn/Second", and
    // has to split the same way.
    const QStringList rows = {"Tarn Quartet\tFirst Light\trock\t1502e403", "Burn\tSecond\tjazz\t2602e403"};
    const struct {
        int Row; // -2: Cancel
        // The command the server must have received; empty when nothing may be read.
        QString Read;
    } cases[] = {{0, "cddb read rock 1502e403"}, {1, "cddb read jazz 2602e403"}, {-1, ""}, {-2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        TCddbScript script;
        script.Query = Matches211;
        // The same entry answers whichever row is read, so the titles cannot tell the rows apart.
        // The transcript below does.
        script.ReadOther =
            CddbEntry("rock", "1502e403", {"Tarn Quartet / First Light"}, {"One", "Two", "Three"});
        Serve(f, script);
        // Otherwise the scenes of the pass before could satisfy the check for the progress
        // window's return.
        Scenes.clear();
        const int row = c.Row;
        TWhenNamedShown choice("CDDBSelectDlg", [&, row](QWidget* w) {
            auto* dlg = static_cast<TCDDBSelectDlg*>(w);
            EXPECT_EQ(dlg->windowTitle(), "Inexact matches found");
            EXPECT_EQ(dlg->Label1->text(), "Click the correct artist or abort.");
            EXPECT_EQ(dlg->Header->model()->headerData(0, Qt::Horizontal).toString(), "Artist");
            EXPECT_EQ(dlg->Header->model()->headerData(1, Qt::Horizontal).toString(), "Album");
            EXPECT_EQ(dlg->Header->sectionSize(0), dlg->Header->width() / 2);
            EXPECT_EQ(Rows(dlg), rows);
            // The progress window still exists while the choice is open, but hidden.
            EXPECT_FALSE(CDDBProgress->isVisible());
            if (row == -2)
                Click(dlg, "btnCancel");
            else
                PressRow(dlg, row);
        });
        f.GetFromCDDB1Click();
        EXPECT_TRUE(choice.Fired());
        // Keeps the read commands and drops the log-in and the query, which every case sends.
        const QStringList transcript = Server->Transcript().filter("cddb read");
        EXPECT_EQ(transcript, c.Read.isEmpty() ? QStringList() : QStringList{c.Read});
        EXPECT_EQ(Titles(f), c.Read.isEmpty() ? QStringList({"Track 1", "Track 2", "Track 3"})
                                              : QStringList({"One", "Two", "Three"}));
        // The progress window came back for the read.
        if (!c.Read.isEmpty()) {
            EXPECT_TRUE(Scenes.contains("Retrieving data... shown disabled"))
                << Scenes.join(", ").toStdString();
        }
        ExpectEverythingBack(f);
        // Puts "Track 1" to "Track 3" back. Rows -1 and -2 expect these names, though row 1 has
        // just named the tracks "One" to "Three".
        f.CDDB->ClearResults();
        f.DisplayTOC(false);
    }
}

TEST_F(CDDBWindows, AnAbortOrAFailureGivesEveryWindowBack) {
    TCddbScript script = Exact({"Morning", "Noon", "Evening"});
    TCDMainForm& f = Lookup(script);
    // Closing the progress window while the query waits.
    QPointer<QWidget> closed;
    // Wraps the recorder Serve installed, so the recording goes on.
    auto shown = f.CDDB->OnState;
    f.CDDB->OnState = [&, shown](QObject* sender, const QString& msg) {
        shown(sender, msg);
        if (msg == "Querying database..." && CDDBProgress) {
            closed = CDDBProgress;
            // The close comes from the event loop while the lookup waits, not from within the
            // state report. With the window as the timer's context the call is dropped if the
            // window is gone by then.
            QTimer::singleShot(20, CDDBProgress, &QWidget::close);
        }
    };
    // The server holds back its answer to the query. Otherwise the loopback reply could arrive
    // before the 20 ms are over and there would be nothing left to abort.
    script.Stall = {"query"};
    // Replaced directly, not through Serve, which would wrap OnState again. The address stays as
    // Lookup set it, so the port is all that changes.
    Server = std::make_unique<TCddbServer>(script);
    f.CDDB->Port = Server->Port();
    f.GetFromCDDB1Click();
    EXPECT_TRUE(f.CDDB->Aborted);
    EXPECT_TRUE(closed.isNull()); // freed
    EXPECT_EQ(Titles(f), (QStringList{"Track 1", "Track 2", "Track 3"}));
    // The abort ended the lookup before the step after the query.
    EXPECT_EQ(Server->Count("read"), 0);
    ExpectEverythingBack(f);

    // A lookup that raises: an address the log-in refuses.
    Boxes.Answer(mrOk);
    // An answer is queued ahead of each of the two calls, this one and the lookup. The two
    // expected texts differ only in the capital E.
    f.CDDB->SetEmail("nobody");
    Boxes.Answer(mrOk);
    f.GetFromCDDB1Click();
    EXPECT_EQ(Boxes.Texts(), (QStringList{"Invalid Email address", "Invalid email address"}));
    ExpectEverythingBack(f);
}

TEST_F(CDDBWindows, ServerErrorsArePlainBoxesWithTheClientsText) {
    TCDMainForm& f = Lookup({});
    // Left the server's reply, right the text of the box. The first two differ, so the box cannot
    // be showing the raw reply; the third is the same on both sides.
    const std::pair<QByteArray, QString> cases[] = {
        {"202 No match found", "202 No exact match"},
        {"403 Database entry is corrupt", "403 Database entry Is corrupt"},
        {"409 No handshake", "409 No handshake"}};
    for (const auto& [reply, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        TCddbScript script;
        script.Query = CddbLine(reply);
        Serve(f, script);
        // Forgets the box of the case before, so that exactly one is counted below.
        Boxes.Clear();
        Boxes.Answer(mrOk);
        f.GetFromCDDB1Click();
        ASSERT_EQ(Boxes.Shown().size(), 1u);
        EXPECT_EQ(Boxes.Shown()[0].Kind, TDialogRequest::Message);
        EXPECT_EQ(Boxes.Shown()[0].Text, text);
        ExpectEverythingBack(f);
    }
}

TEST_F(CDDBWindows, SitesAreFetchedOncePerRunAndTheChosenSiteIsKeptWithOK) {
    TCddbScript script;
    // The two lines differ in form: one has a port and coordinates, the other port 0 and no
    // coordinates. Both must come out as host and place.
    script.Sites =
        CddbList("210 OK, site information follows (until terminating `.')",
                 {"cddb.one.test 8880 N000.00 W000.00 First Place", "cddb.two.test 0 Second Place"});
    TCDMainForm& f = Lookup(script);
    f.CDDBLocation = "Home";
    const int port = f.CDDB->Port;
    // Each case: the row chosen in the site list, the button that ends the dialog.
    const struct {
        int Row;
        const char* End;
        QString Server, Location;
        int Port;
    } cases[] = {{0, "btnOK", "cddb.one.test", "First Place", 8880},
                 {1, "btnOK", "cddb.two.test", "Second Place", 8880},
                 {0, "btnCancel", "cddb.two.test", "Second Place", 8880}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString before = f.CDDB->Email(), typed = QString("case%1@localhost").arg(++n);
        const int row = c.Row;
        const char* end = c.End;
        // The site list opens from within the settings dialog, so its handler is installed inside
        // this one, just before the click that opens it.
        TWhenNamedShown settings("CDDBDlg", [&, row, end](QWidget* w) {
            auto* dlg = static_cast<TCDDBDlg*>(w);
            EXPECT_EQ(dlg->windowTitle(), "CDDB Settings");
            // From the second pass on these are the values the pass before left in the client.
            EXPECT_EQ(dlg->editServer->text(), f.CDDB->Server);
            EXPECT_EQ(dlg->editLocation->text(), f.CDDBLocation);
            EXPECT_EQ(dlg->lblAddress->text(), "http://localhost/");
            TypeInto(dlg, "editEmail", typed);
            TWhenNamedShown sites("CDDBSelectDlg", [row](QWidget* s) {
                auto* sel = static_cast<TCDDBSelectDlg*>(s);
                EXPECT_EQ(sel->windowTitle(), "Available CDDB sites");
                EXPECT_EQ(sel->Label1->text(), "Select a site close to you.");
                EXPECT_EQ(Rows(sel),
                          (QStringList{"cddb.one.test\tFirst Place", "cddb.two.test\tSecond Place"}));
                PressRow(sel, row);
            });
            Click(dlg, "btnGetSites");
            EXPECT_TRUE(sites.Fired());
            // The address typed is already the client's after the fetch, before the dialog is
            // ended. Cancel therefore has something to take back, which is checked after the
            // dialog.
            EXPECT_EQ(f.CDDB->Email(), typed);
            Click(dlg, end);
        });
        f.ConfigureCDDB1Click();
        EXPECT_TRUE(settings.Fired());
        EXPECT_EQ(f.CDDB->Server, c.Server);
        EXPECT_EQ(f.CDDBLocation, c.Location);
        EXPECT_EQ(f.CDDB->Port, c.Port);
        // Made a QString so that the texts are compared and not two pointers.
        EXPECT_EQ(f.CDDB->Email(), QString(end) == "btnOK" ? typed : before);
        ExpectEverythingBack(f);
    }
    // Three dialogs listed the sites with a single request. After the first pass the client's
    // server is cddb.one.test, so the later lists are the one kept.
    EXPECT_EQ(Server->Count("sites"), 1);
    // Had the client started on 8880, the first case would not show that the site's port was taken
    // over.
    EXPECT_NE(port, 8880);
}

TEST_F(CDDBWindows, OKNeedsAnEmailAddressAndTheHomePageOpensInTheBrowser) {
    TCDMainForm& f = Lookup({});
    TRecordingLauncher launcher;
    // Two boxes are due, one for OK and one for the site list, both pressed without an address.
    // The second answer is queued below, still before the dialog opens.
    Boxes.Answer(mrOk);
    TWhenNamedShown settings("CDDBDlg", [&](QWidget* dlg) {
        QTest::mouseClick(Get(dlg, "lblAddress"), Qt::LeftButton);
        TypeInto(dlg, "editEmail", "");
        Click(dlg, "btnOK");
        // OK was refused and the dialog stays, so the remaining steps can go on in it.
        EXPECT_TRUE(dlg->isVisible());
        Click(dlg, "btnGetSites");
        EXPECT_EQ(Server->Count("greeting"), 0);
        TypeInto(dlg, "editEmail", "kept@localhost");
        Click(dlg, "btnOK");
    });
    Boxes.Answer(mrOk);
    f.ConfigureCDDB1Click();
    EXPECT_EQ(Boxes.Texts(), (QStringList{NoEmailMessage, NoEmailMessage}));
    EXPECT_EQ(f.CDDB->Email(), "kept@localhost");
    const std::vector<TLaunch> launches = launcher.Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].Verb, "open");
    EXPECT_EQ(launches[0].File, "http://localhost/");
}

namespace {
// For each window that shows while it lives, in order: its name and whether it opened
// above the window given; a box it closes once seen.
class TAboveWatch : public QObject {
public:
    // Filters the whole application, so windows opened by any part of it are seen. The window
    // given is not owned and has to outlive the watch.
    explicit TAboveWatch(const QWidget* below) : FBelow(below) { qApp->installEventFilter(this); }
    QStringList Seen;

protected:
    // Returns false on each path, so the events reach their receivers unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The widget check also makes the cast below valid.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // Child widgets get Show events too. They are skipped, as are the window itself, popups
        // and tool tips.
        if (!w->isWindow() || w == FBelow || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            return false;
        // Looked at once its platform window is shown, inside the modal run that showed it
        // (the test may have closed it by then: what it opened above stays).
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
            if (!window)
                return;
            // A box without an object name is listed by its class, which is why the test looks for
            // "QMessageBox".
            const QString name =
                window->objectName().isEmpty() ? window->metaObject()->className() : window->objectName();
            Seen << name + (OpensAbove(window, FBelow) ? " above" : " under");
            // Closed after it is recorded, as nobody else would end its modal run.
            if (auto* box = qobject_cast<QMessageBox*>(window.data()))
                box->accept();
        });
        return false;
    }

private:
    const QWidget* FBelow;
};
} // namespace

// The ripper's window stays on top: every window of the CDDB road (the settings, the site
// list, the progress window, the choice among inexact matches, a box with the server's
// error) opens above it, not hidden beneath it.
TEST_F(CDDBWindows, EachWindowOpensAboveTheRippersWindow) {
    TCddbScript script;
    script.Query = Matches211;
    script.ReadOther = CddbEntry("rock", "1502e403", {"Tarn Quartet / First Light"}, {"One", "Two", "Three"});
    script.Sites = CddbList("210 OK, site information follows (until terminating `.')",
                            {"cddb.one.test 8880 N000.00 W000.00 First Place"});
    TCDMainForm& f = Lookup(script);
    // Without this flag, opening above the window would prove little.
    ASSERT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    TAboveWatch watch(&f);
    TWhenNamedShown settings("CDDBDlg", [&](QWidget* dlg) {
        TWhenNamedShown sites("CDDBSelectDlg",
                              [](QWidget* s) { PressRow(static_cast<TCDDBSelectDlg*>(s), 0); });
        Click(dlg, "btnGetSites");
        EXPECT_TRUE(sites.Fired());
        // Cancel drops the site just picked. With OK the client would point at cddb.one.test and
        // the lookup below would miss the loopback server.
        Click(dlg, "btnCancel");
    });
    f.ConfigureCDDB1Click();
    EXPECT_TRUE(settings.Fired());
    {
        TWhenNamedShown choice("CDDBSelectDlg",
                               [](QWidget* w) { PressRow(static_cast<TCDDBSelectDlg*>(w), 0); });
        f.GetFromCDDB1Click();
        EXPECT_TRUE(choice.Fired());
    }
    // The error box is the desktop's own.
    TCddbScript failing;
    failing.Query = CddbLine("202 No match found");
    Serve(f, failing);
    // Without the recording service the error comes up as a real message box, which the watch sees
    // and closes. The service is put back right after the lookup.
    SetDialogService(nullptr);
    f.GetFromCDDB1Click();
    SetDialogService(&Boxes);
    EXPECT_TRUE(watch.Seen.filter(" under").isEmpty()) << watch.Seen.join(", ").toStdString();
    // An empty list would pass the check above, so each expected window must also have been seen.
    for (const QString window : {"CDDBDlg", "CDDBProgress", "CDDBSelectDlg", "QMessageBox"})
        EXPECT_TRUE(watch.Seen.contains(window + " above")) << window.toStdString();
}
