/*
 * Operates the main window's buttons and menu items and checks what each one starts: other
 * programs, tool windows, property sheets, web pages and toggles. Programs are first replaced by
 * shell stubs that record how they were run, then by the real builds, which are found through
 * /proc and ended by signals. Windows that open modally are inspected and closed by watchers set
 * up before the click, since the click does not return until they close. The Installed tests run
 * only when an environment variable marks an installed copy.
 */
#include "audio/chain/MMConnector.h"
#include "audio/controls/MMFrequencyBars.h"
#include "designer/DesignerSettings.h"
#include "designer/frmMain.h"
#include "mainwindow/MMProperties.h"
#include "mainwindow/NetDirect.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/about.h"
#include "mainwindow/explorer.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/ProgramFolders.h"
#include "support/Gui.h"
#include "support/MasterWithItems.h"
#include "support/PulseServer.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/ShippedDesignerFiles.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Clicks the button or triggers the menu item with that name.
void Use(QObject* root, const QString& name) {
    if (root->findChild<QAction*>(name))
        Trigger(root, name);
    else
        Click(root, name);
}

// Whether the process runs (a zombie nobody reaped has ended).
bool Alive(pid_t pid) {
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain blanks or parentheses. Hence the search for the last ")" with the letter two places
    // after it, as the S in "42 (a) b) S 1". A process whose stat file is gone has ended.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

// A running process of this executable whose environment holds this entry, or 0.
pid_t Started(const QString& executable, const QByteArray& environmentEntry) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const int id = entry.toInt(&number);
        // The exe link gives the resolved path of the program file, so callers must pass a path
        // without links. For processes whose link can't be read the target is empty and doesn't
        // match.
        if (!number || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != executable)
            continue;
        QFile environ("/proc/" + entry + "/environ");
        // The entries are separated by zero bytes and compared whole as NAME=value. This tells a
        // process started by this test from another one running the same program.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(environmentEntry))
            return id;
    }
    return 0;
}

// Sets an environment variable for the life of the object.
class TEnv {
public:
    // The old value is read in the initialisers, before the body overwrites it. The name is kept
    // as a pointer, so it must outlive the object; the callers pass literals.
    TEnv(const char* name, const QByteArray& value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~TEnv() {
        // A variable that was set but empty and one that was not set both read as an empty value.
        // The flag keeps them apart, so an unset variable becomes unset again.
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};

class Launches : public TMasterWithItems {
protected:
    // Programs started from here must not reach a sound server of the machine.
    TEnv NoServer{"PULSE_SERVER", "unix:/nonexistent/tarnwick-no-server"};

    void TearDown() override {
        // Lets stubs that are still waiting finish. Otherwise each would go on for up to 600
        // rounds of 0.05 seconds, about half a minute, in a folder that is being cleared.
        WriteAll(App.File("release"), "");
        TMasterWithItems::TearDown();
    }
    // A program that writes its argument count, its arguments and its working folder to
    // "ran-NAME.PID", then waits until "release" exists and writes "ran-NAME.PID.done".
    void WriteStub(const QString& name) {
        const QString path = App.File(name);
        // The report is written under a .tmp name and then renamed, so a file with the final name
        // is always complete when a test reads it. The shell's process number in the name gives
        // each instance a file of its own.
        WriteAll(path,
                 "#!/bin/sh\n"
                 "dir=$(dirname \"$0\"); out=\"$dir/ran-$(basename \"$0\").$$\"\n"
                 "{ echo $#; for a in \"$@\"; do echo \"$a\"; done; pwd -P; } > \"$out.tmp\"\n"
                 "mv \"$out.tmp\" \"$out\"\n"
                 "i=0; while [ ! -e \"$dir/release\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                 "touch \"$out.done\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    // The name pattern also matches the .tmp and .done files; the filter keeps names that end in
    // the process number.
    QStringList Runs(const QString& name) const {
        return QDir(App.Path())
            .entryList({"ran-" + name + ".*"}, QDir::Files)
            .filter(QRegularExpression("\\.\\d+$"));
    }
};

} // namespace

// The recorder and the ripper start from the program folder with no arguments, the click
// returning while they run; the recorder's start minimises the window. A second click
// starts a second instance.
TEST_F(Launches, ProgramsStartFromTheProgramFolderWithoutWaiting) {
    WriteStub("SolvaneX");
    WriteStub("kelbrun");
    // The stub prints its folder with pwd -P, which resolves links, so the expected path has to be
    // resolved as well.
    const QString folder = QDir(App.Path()).canonicalPath();
    const struct {
        const char* Control;
        const char* Program;
        bool Minimised;
    } cases[] = {{"FlatButton7", "SolvaneX", true},
                 {"DVDSolvaneTechnology1", "SolvaneX", true},
                 {"FlatButton6", "kelbrun", false},
                 {"ImageButton13xz", "kelbrun", false},
                 {"DigitalOptionsKelbrookCDRipping1", "kelbrun", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        M->showNormal();
        // Runs pile up over the cases, because the stubs keep waiting and their files stay. Each
        // case therefore looks for one more than before.
        const qsizetype before = Runs(c.Program).size();
        Use(M.get(), c.Control);
        EXPECT_EQ(M->isMinimized(), c.Minimised);
        ASSERT_TRUE(WaitUntil([&] { return Runs(c.Program).size() == before + 1; }));
    }
    EXPECT_TRUE(Boxes.Texts().isEmpty());
    for (const QString program : {"SolvaneX", "kelbrun"}) {
        const QStringList runs = Runs(program);
        // Two of the five controls start the recorder and three the ripper, so five .done files
        // are due after the release.
        EXPECT_EQ(runs.size(), program == "SolvaneX" ? 2 : 3);
        for (const QString& run : runs) {
            // Zero arguments, no argument lines, then the working folder.
            EXPECT_EQ(ReadAll(App.File(run)), "0\n" + folder.toUtf8() + "\n") << run.toStdString();
            // Still running: none has finished before the release.
            EXPECT_FALSE(QFile::exists(App.File(run + ".done")));
        }
    }
    WriteAll(App.File("release"), "");
    EXPECT_TRUE(WaitUntil([&] { return QDir(App.Path()).entryList({"*.done"}).size() == 5; }));
}

// A program that is missing or cannot be run: the window comes back and says which
// program and where.
TEST_F(Launches, AFailedStartIsReported) {
    WriteStub("SolvaneX");
    // The recorder's file exists but may not be executed, and the ripper's was never written. The
    // cases cover both ways a start can fail.
    QFile::setPermissions(App.File("SolvaneX"), QFile::ReadOwner | QFile::WriteOwner);
    const struct {
        const char* Control;
        const char* Program;
    } cases[] = {
        {"FlatButton7", "SolvaneX"}, {"FlatButton6", "kelbrun"}, {"DVDSolvaneTechnology1", "SolvaneX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        Boxes.Clear();
        // The message box is modal, so its answer has to wait in the queue before the click. Clear
        // drops the texts of the previous case so that exactly one can be expected.
        Boxes.Answer(mrOk);
        M->showNormal();
        Use(M.get(), c.Control);
        // The same control minimises the window when the start succeeds, as the test above shows;
        // after a failure it must be visible for the user to see the message.
        EXPECT_FALSE(M->isMinimized());
        ASSERT_EQ(Boxes.Texts().size(), 1);
        EXPECT_TRUE(Boxes.Texts()[0].contains(c.Program));
        EXPECT_TRUE(Boxes.Texts()[0].contains(App.Path()));
        EXPECT_TRUE(Runs(c.Program).isEmpty());
    }
}

// The real recorder and ripper of the build, beside the main program, come up (their window
// reads the settings as it is made) and stay up until the session's end (SIGTERM, as a
// desktop sends it): the window closes as its Exit closes it, writing the program's settings.
TEST_F(Launches, TheBuiltProgramsStartAndStayUp) {
    const QString bin = qEnvironmentVariable("TARNWICK_TEST_BIN");
    QTemporaryDir config;
    TEnv configHome("XDG_CONFIG_HOME", config.path().toUtf8());
    TEnv drives("TARNWICK_EMULATED_DRIVES", "");
    // The child inherits the environment, so this entry, with its temporary folder, identifies the
    // process that this test started.
    const QString appDir = "TARNWICK_APP_DIR=" + App.Path();
    const QString registry = config.filePath("tarnwick/registry.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).path()));
    for (const QString program : {"SolvaneX", "kelbrun"}) {
        SCOPED_TRACE(program.toStdString());
        // The program folder gets a link to the build, but /proc shows the file behind it. The
        // resolved path serves both for the link and for the search.
        const QString real = QFileInfo(bin + "/" + program).canonicalFilePath();
        ASSERT_TRUE(QFileInfo(real).isExecutable()) << real.toStdString();
        ASSERT_TRUE(QFile::link(real, App.File(program)));
        // inotify can watch only a file that exists. Starting from a bare section also means that
        // the settings found at the end were written by the program.
        WriteAll(registry, "[General]\n");
        // The watch is set before the click, so the first opening of the settings can't slip by
        // unnoticed.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(registry).constData(), IN_OPEN), 0);
        M->showNormal();
        Use(M.get(), program == "SolvaneX" ? "FlatButton7" : "FlatButton6");
        EXPECT_TRUE(Boxes.Texts().isEmpty());
        // The started process: the real program with this program folder.
        pid_t pid = 0;
        ASSERT_TRUE(WaitUntil([&] { return (pid = Started(real, appDir.toUtf8())) != 0; }));
        pollfd opened{watch, POLLIN, 0};
        // Waits for the program to open its settings and only then sends the signal. Sent right
        // after the start, it could end the process before the window exists and nothing would be
        // saved. The wait blocks this thread, which is harmless because the other side is a
        // separate process.
        const int made = ::poll(&opened, 1, 120000);
        ::close(watch);
        ASSERT_EQ(made, 1) << "the window was never made";
        ::kill(pid, SIGTERM);
        const bool ended = WaitUntil([&] { return !Alive(pid); }, 60000);
        EXPECT_TRUE(ended);
        // A process that ignored the signal would outlive the test, so it is ended by force after
        // the failure has been recorded.
        if (!ended)
            ::kill(pid, SIGKILL);
        // Read after the process has ended, when its settings are fully written.
        const QByteArray settings = ReadAll(registry);
        EXPECT_TRUE(settings.contains(program == "SolvaneX" ? "DataStream" : "Kestrow"))
            << settings.toStdString();
    }
}

// Run by the install test from a copy of this program beside the installed programs, in
// a folder nobody may write: the main window starts the recorder and the ripper from
// there, and writes into the user's folder only.
TEST(Installed, TheOtherProgramsStartFromTheInstallFolder) {
    const QByteArray run = qgetenv("TARNWICK_INSTALL_TEST");
    if (run.isEmpty())
        GTEST_SKIP() << "runs from an installed copy";
    // Must go before the folders are asked for: the variable points to a program folder of its
    // own, while this test needs the split into install folder and user folder.
    qunsetenv("TARNWICK_APP_DIR");
    const QString install = InstallFolder();
    ASSERT_NE(ProgramFolder(), install);
    // Guards the write below it: the test writes to the program folder only once that is known to
    // lie in the user's data folder.
    ASSERT_TRUE(ProgramFolder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    WriteAll(ProgramFolder() + "License.txt", "started");
    TEnv noServer("PULSE_SERVER", "unix:/nonexistent/tarnwick-no-server");
    TEnv drives("TARNWICK_EMULATED_DRIVES", "");
    TScriptedDialogs boxes;
    Tmaster m;
    for (const QString program : {"SolvaneX", "kelbrun"}) {
        SCOPED_TRACE(program.toStdString());
        m.showNormal();
        Use(&m, program == "SolvaneX" ? "FlatButton7" : "FlatButton6");
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('\n').toStdString();
        pid_t pid = 0;
        // Both folder functions return paths that end in a slash, so names are simply appended.
        // The inherited variable with its value for this run tells the new process from others of
        // the same program.
        ASSERT_TRUE(WaitUntil(
            [&] { return (pid = Started(install + program, "TARNWICK_INSTALL_TEST=" + run)) != 0; }));
        ::kill(pid, SIGKILL);
        EXPECT_TRUE(WaitUntil([&] { return !Alive(pid); }));
    }
    m.close();
}

// The same run: shipped files come from the install folder until the user's folder holds
// its own copy; the label designer's settings and templates likewise.
TEST(Installed, ShippedDataIsFoundInTheInstallFolder) {
    if (qEnvironmentVariable("TARNWICK_INSTALL_TEST").isEmpty())
        GTEST_SKIP() << "runs from an installed copy";
    qunsetenv("TARNWICK_APP_DIR");
    const QString install = InstallFolder(), own = ProgramFolder();
    ASSERT_NE(own, install);
    // The user's folder holds none of these yet, so the lookup falls back to the install folder.
    for (const QString name : {"eqdata.ini", "asw.html", "tarnwick.mp3", "CDLabel.ini"})
        EXPECT_EQ(ShippedFile(name), install + name);
    EXPECT_EQ(ShippedFile("Projects"), own + "Projects");
    // From the moment the user's folder has a copy, that copy wins.
    ASSERT_TRUE(QFile::copy(install + "eqdata.ini", own + "eqdata.ini"));
    EXPECT_EQ(ShippedFile("eqdata.ini"), own + "eqdata.ini");

    TDesignerSettings settings;
    settings.LoadDesignerSettings(own);
    EXPECT_EQ(settings.FTemplatesFolder, "Templates");
    EXPECT_EQ(settings.PathOf(settings.FTemplatesFolder), install + "Templates");
    // The lookup ignores case in the folder and in the file name and returns the spelling on disk.
    EXPECT_EQ(settings.PathOf("templates/duvazizir pro cd.CDT"), install + "Templates/DuvazIzir Pro CD.cdt");
    settings.FProjectsFolder = "Projects";
    // Settings loaded from the install folder are saved to the user's folder, and the lookup below
    // then finds the saved file first.
    settings.SaveDesignerSettings();
    EXPECT_TRUE(QFile::exists(own + "CDLabel.ini"));
    EXPECT_EQ(ShippedFile("CDLabel.ini"), own + "CDLabel.ini");
    EXPECT_EQ(settings.PathOf(settings.FProjectsFolder), own + "Projects");
}

namespace {
// The tool windows a main window entry opens and what it leaves of the player's state.
struct TToolCase {
    const char* Control;
    // Called directly when nothing is selected, because the control may be disabled then; the
    // handler itself has to refuse.
    void (Tmaster::*Handler)();
    const char* Window;
    bool NeedsSelection;
    bool Modal;
    bool StopsPlayer; // FPlaying cleared when the window opens
    // Cleared even if no window opens. The MpegEdit rows have it: without a selection nothing
    // shows, yet FPlaying ends up false. The mp3wav rows clear the flag only when their window
    // opens.
    bool ClearsPlayingAlways;
    bool ConnectorOff;
    bool Released; // gone once closed; the explorer only hides
};
const TToolCase ToolCases[] = {
    {"DigitalOptionsMP3toWav1", &Tmaster::DigitalOptionsMP3toWav1Click, "mp3wav", true, true, true, false,
     true, true},
    {"MP3toWav1", &Tmaster::DigitalOptionsMP3toWav1Click, "mp3wav", true, true, true, false, true, true},
    {"Corlith1", &Tmaster::Corlith1Click, "MpegEdit", true, true, true, true, false, true},
    {"DigitalOptionsCorlith1", &Tmaster::Corlith1Click, "MpegEdit", true, true, true, true, false, true},
    {"DFWImageButton15", &Tmaster::DFWImageButton15Click, "MP3S", true, true, false, false, true, true},
    {"ScanDecodeFile1", &Tmaster::ScanDecodeFile1Click, "MP3S", true, true, false, false, true, true},
    {"ImgBtn2", &Tmaster::ImgBtn2Click, "explorerx", false, false, false, false, true, false},
    {"LoadMP3Files1", &Tmaster::ImgBtn2Click, "explorerx", false, false, false, false, true, false},
    {"FileExplorerInterface2", &Tmaster::ImgBtn2Click, "explorerx", false, false, false, false, true, false},
    {"FlatButton3", &Tmaster::FlatButton3Click, "explorerx", false, true, false, false, true, false},
    {"FlatButton5", &Tmaster::FlatButton5Click, "frmMain", false, true, false, false, false, true},
    {"VantryCDLabelPROCreateCDLabel1", &Tmaster::FlatButton5Click, "frmMain", false, true, false, false,
     false, true},
    {"VantryCDLabelPROCreateCDIncludePlaylist1", &Tmaster::VantryCDLabelPROCreateCDIncludePlaylist1Click,
     "frmMain", false, true, false, false, false, true},
};

// Whether the connector fed the displays when a window of that name showed.
class TConnectorAtShow : public QObject {
public:
    TConnectorAtShow(const QString& window, TMMConnector* connector)
        : FWindow(window), FConnector(connector) {
        // A filter on the application sees the events of every widget, so the window need not
        // exist yet. Qt removes the filter when this object is destroyed.
        qApp->installEventFilter(this);
    }
    // Without a value as long as no such window has shown, which is different from a connector
    // found switched off.
    std::optional<bool> Enabled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Records the first showing only and lets the event pass on. The state must be caught at
        // this moment, because the connector is on again once the window has closed.
        if (event->type() == QEvent::Show && !Enabled && watched->objectName() == FWindow)
            Enabled = FConnector->Enabled();
        return false;
    }

private:
    QString FWindow;
    TMMConnector* FConnector;
};
} // namespace

// Each entry with and without a selection: whether its window opens, modal or not, the
// connector off while it shows and on after, what it does to the player's flags, and
// whether the window is released once closed.
TEST_F(Launches, ToolWindowsFollowTheirTable) {
    // Its ticks would end the connector pause while the window shows.
    M->Timer5->stop();
    ASSERT_TRUE(CopyShippedDesignerFiles(App.Path()));
    // The explorer entries show this one instance and hide it on closing. The main window owns it,
    // which is why one such window is still there after every explorer case.
    new Texplorerx(M.get());
    for (const TToolCase& c : ToolCases)
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(c.Control) + (selected ? " with a selection" : " without a selection"));
            if (selected)
                Select({1});
            else
                Select({});
            // Set afresh for every round, since an earlier one may have cleared it.
            M->FPlaying = true;
            const bool opens = selected || !c.NeedsSelection;
            bool modal = false;
            TConnectorAtShow connector(c.Window, M->MMConnector1);
            // Must exist before the control is used: for a modal window the call below returns
            // only after this handler has closed it. Whether the window is modal also has to be
            // read while it is showing.
            TWhenNamedShown shown(c.Window, [&](QWidget* w) {
                modal = QApplication::activeModalWidget() == w || w->isModal();
                w->close();
            });
            // A template picker opened along with the designer would hold up the round, so it is
            // cancelled as soon as it shows.
            TWhenNamedShown picker("frmNewTemplate", [](QWidget* w) { Click(w, "cmdCancel"); });
            if (selected) {
                M->PopupMenu20001Popup();
                M->DigitalOptions1Click();
                M->Handheld1Click();
                Use(M.get(), c.Control);
            } else {
                (M.get()->*c.Handler)();
            }
            if (!opens) {
                EXPECT_FALSE(shown.Fired());
                EXPECT_FALSE(connector.Enabled.has_value());
            } else {
                EXPECT_TRUE(WaitUntil([&] { return shown.Fired(); }));
                EXPECT_EQ(modal, c.Modal);
                // Recorded by the application filter during the window's showing; the next check
                // asks for the connector again after the closing.
                EXPECT_EQ(connector.Enabled, std::optional<bool>(!c.ConnectorOff));
            }
            EXPECT_TRUE(M->MMConnector1->Enabled());
            EXPECT_EQ(M->FPlaying, !(c.ClearsPlayingAlways || (opens && c.StopsPlayer)));
            EXPECT_FALSE(M->FID3EditorOpen);
            // Qt holds back objects released with deleteLater until control returns to the event
            // loop. Sending the pending deletions here makes the count below see which windows are
            // really gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            int left = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == c.Window) {
                    EXPECT_FALSE(w->isVisible());
                    ++left;
                }
            EXPECT_EQ(left, c.Released ? 0 : 1);
        }
    M->FPlaying = false;
}

// The designer gets the template, the captions in list order as one block, and the block's
// end; with nothing in the playlist it does not open.
TEST_F(Launches, TheDesignerGetsThePlaylistOnALabel) {
    ASSERT_TRUE(CopyShippedDesignerFiles(App.Path()));
    // The item added here joins the two the fixture has put in the playlist, which gives the three
    // captions counted below.
    M->ListBox2->clear();
    M->ListBox2->addItem(A);
    M->AddListedFiles();
    ASSERT_EQ(M->FPlaylist.Count(), 3);
    QStringList handed;
    bool document = false;
    TWhenNamedShown shown("frmMain", [&](QWidget* w) {
        // Copied while the window is showing, because the designer is released after closing and
        // the pointer must not be used then.
        handed = static_cast<TfrmMain*>(w)->FPlaylistLines;
        document = static_cast<TfrmMain*>(w)->DocumentShown();
        w->close();
    });
    Trigger(M.get(), "VantryCDLabelPROCreateCDIncludePlaylist1");
    // Six lines: the template's path, the mark, three captions and the mark again. The count is
    // asserted first because the lines are then read by index.
    ASSERT_EQ(handed.size(), 6);
    EXPECT_EQ(handed.mid(0, 2), QStringList({"Templates\\DuvazIzir Full Coverage.cdt", "#0#"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(handed[2 + i], M->FPlaylist.Item(i).Caption);
    EXPECT_EQ(handed[5], "#0#");
    EXPECT_TRUE(document);

    M->Clearall2Click();
    TWhenNamedShown never("frmMain", [](QWidget* w) { w->close(); });
    M->VantryCDLabelPROCreateCDIncludePlaylist1Click();
    EXPECT_FALSE(never.Fired());
}

// The properties of the selected file or the current one: only for one existing file.
TEST_F(Launches, PropertiesOfOneExistingFile) {
    TRecordingLauncher launcher;
    const QString gone = Music.filePath("gone.mp3");
    // The file has to exist while it is added to the playlist and is deleted afterwards. Row 2 is
    // then an item whose file is missing.
    QFile::copy(A, gone);
    M->ListBox2->clear();
    M->ListBox2->addItem(gone);
    M->AddListedFiles();
    ASSERT_EQ(M->FPlaylist.Count(), 3);
    QFile::remove(gone);
    const struct {
        std::vector<int> Rows;
        const char* Control;
        QString Shown; // empty: nothing
    } cases[] = {{{0}, "selectedproperties", A},
                 {{1}, "ViewSelectedFileProperties1", B},
                 {{1}, "FileProperties1", B},
                 {{0, 1}, "selectedproperties", {}},
                 {{0, 1}, "ViewSelectedFileProperties1", {}},
                 {{2}, "selectedproperties", {}},
                 {{2}, "FileProperties1", {}},
                 {{}, "FileProperties1", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        M->mainlist->clearSelection();
        // Select adds the row to the selection without clearing it, so {0, 1} ends up with two
        // rows selected. The call above removes what the previous case left.
        for (int row : c.Rows)
            M->mainlist->setCurrentItem(M->mainlist->topLevelItem(row), 0, QItemSelectionModel::Select);
        // The launcher collects launches over the whole test, so each case is judged by what it
        // adds.
        const size_t before = launcher.Launches().size();
        M->PopupMenu20001Popup();
        Use(M.get(), c.Control);
        const auto launches = launcher.Launches();
        if (c.Shown.isEmpty()) {
            EXPECT_EQ(launches.size(), before);
        } else {
            ASSERT_EQ(launches.size(), before + 1);
            EXPECT_EQ(launches.back().Verb, "properties");
            EXPECT_EQ(launches.back().File, c.Shown);
        }
    }
}

// Each of the four menu items shows its sheet; the audio sheet lists the sound server's
// devices with the player's marked.
TEST_F(Launches, MultimediaPropertiesShowTheirSheet) {
    TPulseServer pulse;
    // An empty text means that the server is ready; otherwise it says why the test can't run here.
    const QString why = UsePulseServer(pulse);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QString sink;
    // The server is known by its sink name, but the sheet lists devices under their product names,
    // so one is looked up from the other.
    for (const TWaveDeviceInfo& device : WaveOutDevices())
        if (device.Name == TPulseServer::SinkName())
            sink = device.ProductName;
    ASSERT_FALSE(sink.isEmpty());
    M->Timer5->stop();
    const char* items[] = {"FileMultimediaPropertiesSystemAudio1", "FileMultimediaPropertiesVideo1",
                           "FileMultimediaPropertiesMIDI1", "FileMultimediaPropertiesCDAudio1"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(items[i]);
        // These start with values that differ from the expected ones, so a handler that did not
        // run can't pass unnoticed.
        int sheet = -1;
        QStringList outputs;
        bool connectorOn = true;
        // The sheet is modal and Trigger does not return while it is open. Everything is read
        // inside this handler, which ends the sheet as its last step.
        TWhenShown shown(M->MMProperties1, [&] {
            sheet = M->MMProperties1->PageControl1->currentIndex();
            connectorOn = M->MMConnector1->Enabled();
            for (int row = 0; row < M->MMProperties1->OutputList->count(); ++row)
                outputs << M->MMProperties1->OutputList->item(row)->text();
            SetModalResult(M->MMProperties1, mrOk);
        });
        Trigger(M.get(), items[i]);
        EXPECT_TRUE(shown.Fired());
        // The items are listed in the order of the pages, so the item's index is also the page's.
        EXPECT_EQ(sheet, i);
        EXPECT_FALSE(connectorOn);
        EXPECT_TRUE(outputs.contains(sink + TMMProperties::InUseMark)) << outputs.join('|').toStdString();
    }
    EXPECT_TRUE(M->MMProperties1->VideoText->text().contains("no video"));
    EXPECT_TRUE(M->MMProperties1->MIDIText->text().contains("no MIDI"));
    EXPECT_EQ(M->MMProperties1->windowTitle(), "Quarvel Studios Multimedia Properties");
}

TEST_F(Launches, WebLinksOpenTheirPages) {
    TRecordingLauncher launcher;
    const QString site = "https://www.quarvelstudios.example/";
    const struct {
        const char* Control;
        void (Tmaster::*Handler)();
        bool Enabled;
        QString Address;
    } cases[] = {
        {"HelpOnlineAccess1", &Tmaster::HelpOnlineAccess1Click, true, site + "twhelp/"},
        {"HelpDiscussionGroups1", &Tmaster::HelpDiscussionGroups1Click, false,
         site + "twsupport/discussionboard.asp"},
        {"HelpQuarvelStudiosontheWeb1", &Tmaster::HelpQuarvelStudiosontheWeb1Click, true, site},
        {"HelpAvailableUpgrades1", &Tmaster::HelpAvailableUpgrades1Click, false, site + "downloads/"},
        {"FlatButton8", &Tmaster::FlatButton8Click, true, site + "downloads/"},
        {"FeaturedArtistFeaturedMusician1", &Tmaster::FeaturedArtistFeaturedMusician1Click, true,
         site + "featured/musician/"},
        {"FeaturedArtist1", &Tmaster::FeaturedArtist1Click, true, site + "featured/artist/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        // A control is either a button or a menu item; exactly one of the two lookups is expected
        // to find something.
        QWidget* button = M->findChild<QPushButton*>(c.Control);
        QAction* action = M->findChild<QAction*>(c.Control);
        ASSERT_TRUE(button || action);
        EXPECT_EQ(button ? button->isEnabled() : action->isEnabled(), c.Enabled);
        // A disabled entry can't be used by clicking, so its handler is called directly. This way
        // its address is checked as well.
        if (c.Enabled)
            Use(M.get(), c.Control);
        else
            (M.get()->*c.Handler)();
        const auto launches = launcher.Launches();
        ASSERT_FALSE(launches.empty());
        EXPECT_EQ(launches.back().Verb, "open");
        EXPECT_EQ(launches.back().File, c.Address);
        EXPECT_TRUE(launches.back().Parameters.isEmpty());
    }
    // One launch for each case in total, so no control opened two pages.
    EXPECT_EQ(launcher.Launches().size(), std::size(cases));
    EXPECT_EQ(M->findChild<QAction*>("HelpOnlineAccess1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
}

TEST_F(Launches, TheAboutBoxStaysOnTopUntilOk) {
    Trigger(M.get(), "HelpAboutZQ1");
    // The global pointer is set while the box exists and becomes null after it is closed. Asserted
    // first, as all the checks below go through it.
    ASSERT_NE(aboutx, nullptr);
    EXPECT_TRUE(aboutx->isVisible());
    EXPECT_FALSE(aboutx->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(aboutx->windowFlags() & Qt::WindowStaysOnTopHint);
    // Equal limits mean that the box can't be resized.
    EXPECT_EQ(aboutx->minimumSize(), aboutx->maximumSize());
    EXPECT_EQ(aboutx->Label1->text(), "VERSION- 3.4.0.0");
    EXPECT_TRUE(aboutx->Memo1->isReadOnly());
    EXPECT_FALSE(aboutx->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(aboutx->Button1->text(), "&Ok");
    // The main window's close does not wait for the box.
    EXPECT_FALSE(aboutx->testAttribute(Qt::WA_QuitOnClose));
    Click(aboutx, "Button1");
    // The box is gone only some time after the click, so the test waits for the pointer instead of
    // reading it at once.
    EXPECT_TRUE(WaitUntil([] { return aboutx == nullptr; }));
}

TEST_F(Launches, TogglesFlipTheirWindowsAndColumns) {
    M->EqToolbar->show();
    M->ToolWindow973->show();
    const struct {
        const char* Button;
        // The rows run in order and each starts from what the one before has left, so they can't
        // be moved around. ImageButton8 flips both windows; FlatButton9 only shows them, as its
        // second row proves by going from visible to visible.
        bool Before, After;
    } windows[] = {{"ImageButton8", true, false},
                   {"FlatButton9", false, true},
                   {"FlatButton9", true, true},
                   {"ImageButton8", true, false},
                   {"ImageButton8", false, true}};
    for (const auto& c : windows) {
        SCOPED_TRACE(c.Button);
        // Stops the sequence if a row does not begin in its stated condition, since the later rows
        // would then mean nothing.
        ASSERT_EQ(M->EqToolbar->isVisible(), c.Before);
        Click(M.get(), c.Button);
        EXPECT_EQ(M->EqToolbar->isVisible(), c.After);
        EXPECT_EQ(M->ToolWindow973->isVisible(), c.After);
    }

    EXPECT_EQ(M->MMSpectrum1->Settings().Kind, skBars);
    Click(M.get(), "DFWImageButton17");
    EXPECT_EQ(M->MMSpectrum1->Settings().Kind, skLines);
    Click(M.get(), "DFWImageButton17");
    EXPECT_EQ(M->MMSpectrum1->Settings().Kind, skBars);

    // The column buttons check only the popup's items; the View menu's keep theirs.
    const struct {
        const char* Button;
        QAction* Item;
        QAction* Layout;
        // The index into the list's column widths. A hidden column is one whose width is 0; the
        // second click has to give it a width again.
        int Column;
    } columns[] = {{"DFWImageButton5", M->ViewArtist1, M->ViewLayoutArtist1, 2},
                   {"DFWImageButton8", M->ViewTrackTime1, M->ViewLayoutTrackTime1, 1}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.Button);
        Click(M.get(), c.Button);
        EXPECT_FALSE(c.Item->isChecked());
        // The View menu has its own item for the same column, which stays checked although the
        // column is now hidden.
        EXPECT_TRUE(c.Layout->isChecked());
        EXPECT_EQ(M->mainlist->ColumnWidths()[c.Column], 0);
        Click(M.get(), c.Button);
        EXPECT_TRUE(c.Item->isChecked());
        EXPECT_GT(M->mainlist->ColumnWidths()[c.Column], 0);
    }
}

// The explorer, designer and link list entries are in place and enabled, with their keys and
// hints; the DVD menu's second item stays disabled.
TEST_F(Launches, EntriesAreInPlace) {
    const std::pair<const char*, const char*> buttons[] = {{"ImgBtn2", "Open Quarvel Explorer"},
                                                           {"FlatButton3", "Load MP3 Files"},
                                                           {"FlatButton5", "Open Vantry Label PRO"}};
    for (const auto& [name, hint] : buttons) {
        EXPECT_TRUE(Get<QPushButton>(M.get(), name)->isEnabled()) << name;
        // The name is printed with a failure because several buttons share one loop.
        EXPECT_EQ(Get<QPushButton>(M.get(), name)->toolTip(), hint) << name;
    }
    for (const char* name : {"LoadMP3Files1", "FileExplorerInterface2", "VantryCDLabelPROCreateCDLabel1",
                             "HelpOnlineCommunity1"})
        EXPECT_TRUE(Get<QAction>(M.get(), name)->isEnabled()) << name;
    EXPECT_EQ(Get<QAction>(M.get(), "FileExplorerInterface2")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_FALSE(Get<QAction>(M.get(), "DVDQuarvelDVDPlayer1")->isEnabled());

    Trigger(M.get(), "HelpOnlineCommunity1");
    // Visible after Trigger has returned, so this dialog does not block the main window. It is
    // closed by hand at the end so that it doesn't stay open beyond the test.
    EXPECT_TRUE(M->NetDirect1->Dialog()->isVisible());
    EXPECT_EQ(M->NetDirect1->Title(), "Quarvel Studios- User Community");
    M->NetDirect1->Dialog()->close();
}
