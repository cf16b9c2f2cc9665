#include "mainwindow/Startup.h"
#include "engine/burn/DriveSelector.h"
#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/DeviceInformation.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackBrowser.h"
#include "engine/layout/VisualCue.h"
#include "engine/status/Status.h"
#include "mainwindow/BUScreenCanvas.h"
#include "mainwindow/PlaylistFile.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/explorer.h"
#include "mainwindow/splasher.h"
#include "platform/runtime/Title.h"
#include "platform/runtime/WidgetFit.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Splash, LabelSequence) {
    Tsplashy splashy;
    EXPECT_EQ(splashy.size(), QSize(437, 246));
    EXPECT_EQ(splashy.Label1->pos(), QPoint(62, 203));
    EXPECT_EQ(splashy.Label1->text(), "Loading engine presets");
    EXPECT_EQ(splashy.Timer1->interval(), 10000);
    EXPECT_EQ(splashy.Timer2->interval(), 900);
    EXPECT_TRUE(splashy.Timer1->isActive());
    const std::pair<int, QString> steps[] = {
        {1, "Loading engine presets"},
        {6, "Loading engine presets....."},
        {11, "Loading engine presets.........."}, // the last step before the window closes itself
        {12, "Loading engine presets..........."},
        {13, "Preparing for build..."},
        {15, "Preparing for build..."},
        {16, "Preparing for build....."},
    };
    int done = 0;
    for (const auto& [step, text] : steps) {
        while (done < step) {
            splashy.Timer2Timer();
            ++done;
        }
        EXPECT_EQ(splashy.Label1->text(), text) << step;
        EXPECT_LE(TextWidth(splashy.Label1, text), splashy.Label1->contentsRect().width()) << step;
        EXPECT_EQ(splashy.Timer2->isActive(), step < 16) << step;
    }
    EXPECT_EQ(SplashStep, 15);
}

// The splash picture's title is drawn in a font that shows it whole beside the disc.
TEST(Splash, TheTitleFitsItsRoom) {
    const QFont big("Sans", 22, QFont::Bold);
    const QString title = "MP3 Tarnwick Burn";
    for (int room : {120, 235, 2000}) {
        const QFont font = FittingFont(big, title, room);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(title), room) << room;
        EXPECT_LE(font.pointSizeF(), big.pointSizeF());
        if (QFontMetrics(big).horizontalAdvance(title) <= room) {
            EXPECT_EQ(font, big) << room; // a title that fits keeps its font
        }
    }
}

// Fixed-size windows offer neither a maximise button nor a size grip; "Global Layout
// Time" has the size of its contents and comes up over the main window.
TEST(Windows, FixedSizesAndTheLayoutTimeWindow) {
    TTempAppDir app;
    WriteAll(app.File("License.txt"), "started");
    TScriptedDialogs boxes;
    boxes.Answer(mrOk); // the burn dialog finds no recorder
    Tmaster m;
    TStatusForm status;
    TDriveSelectorForm selector;
    m.show();
    Trigger(&m, "DigitalOptionsGlobalLayoutTime1");
    selector.show();
    status.show();
    QApplication::processEvents();
    for (QWidget* w : {static_cast<QWidget*>(&m), m.globaltime, static_cast<QWidget*>(&status),
                       static_cast<QWidget*>(&selector)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->minimumSize(), w->maximumSize());
        EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(w->findChildren<QSizeGrip*>().isEmpty());
    }
    // Every menu of the main window shows in its menu bar, none behind an overflow button.
    EXPECT_GE(m.menuBar()->width(), m.menuBar()->sizeHint().width());
    EXPECT_GE(m.width(), 720);
    // Its contents' size, grown to show its title whole.
    EXPECT_EQ(m.globaltime->height(), m.globaltime->sizeHint().height());
    EXPECT_GE(m.globaltime->width(), m.globaltime->sizeHint().width());
    EXPECT_GE(m.globaltime->width(), TitleBarWidthFor(m.globaltime));
    for (QCheckBox* box : {m.flat1, m.flat2})
        EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_TRUE(m.frameGeometry().contains(m.globaltime->frameGeometry()));
    // Centred, give or take the window frame.
    EXPECT_LE((m.frameGeometry().center() - m.globaltime->frameGeometry().center()).manhattanLength(), 8);
    status.AllowClose();
    status.close();
    selector.close();
    m.globaltime->close();
}

TEST(Startup, SplashThenTitleThenTheMainWindow) {
    TTempAppDir app;
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/tarnwick.mp3", app.File("tarnwick.mp3")));
    QApplication::setQuitOnLastWindowClosed(false);
    SetApplicationTitle("");
    QString splashText, titleDuringSplash = "unset";
    Tmaster* masterDuringSplash = reinterpret_cast<Tmaster*>(1);
    // The splash runs modally: once it shows, drive it as its timers would and let it close itself.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        Tsplashy* splashy = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<Tsplashy*>(w); s && s->isVisible())
                splashy = s;
        if (!splashy)
            return;
        driver.stop();
        masterDuringSplash = master;
        for (int i = 0; i < 11; ++i)
            splashy->Timer2Timer();
        splashText = splashy->Label1->text();
        titleDuringSplash = ApplicationTitle();
        splashy->Timer1Timer();
    });
    driver.start();
    StartTarnwickBurn();
    EXPECT_EQ(splashText, "Loading engine presets..........");
    EXPECT_EQ(titleDuringSplash, "");
    EXPECT_EQ(masterDuringSplash, nullptr);
    EXPECT_EQ(ApplicationTitle(), "MP3 Tarnwick Burn 3.4 ZQ Edition");
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->isVisible());
    EXPECT_EQ(master->windowTitle(), "MP3 Tarnwick Burn 3.4 ZQ -Quarvel Studios- Digital CD Mastering");
    // Captions stand alone: no display name for the window system to append to each.
    SetApplicationTitle("Burn [42%]");
    ASSERT_TRUE(WaitUntil([] { return ApplicationTitle() == "Burn [42%]"; }));
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    SetApplicationTitle(TarnwickBurnTitle);
    // Its creation, first run included, was complete when the body went on.
    EXPECT_EQ(master->FPlaylist.Count(), 1);
    EXPECT_TRUE(QFile::exists(app.File("License.txt")));
    EXPECT_TRUE(QFile::exists(app.File("CDDrives.ord")));
    // The windows that live until the end, after the main window.
    ASSERT_NE(StatusForm, nullptr);
    ASSERT_NE(DriveSelectorForm, nullptr);
    ASSERT_NE(TOCSelectorForm, nullptr);
    ASSERT_NE(TrackRipperOptionsForm, nullptr);
    ASSERT_NE(TrackBrowserForm, nullptr);
    ASSERT_NE(CDExplorerForm, nullptr);
    ASSERT_NE(VisualCueForm, nullptr);
    ASSERT_NE(DeviceInformationForm, nullptr);
    for (QWidget* window : {static_cast<QWidget*>(CDExplorerForm), static_cast<QWidget*>(VisualCueForm),
                            static_cast<QWidget*>(DeviceInformationForm)})
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    EXPECT_EQ(StatusForm->objectName(), "StatusForm");
    EXPECT_FALSE(StatusForm->isVisible());
    EXPECT_FALSE(DriveSelectorForm->isVisible());
    EXPECT_FALSE(TOCSelectorForm->isVisible());
    EXPECT_FALSE(TrackRipperOptionsForm->isVisible());
    EXPECT_FALSE(TrackBrowserForm->isVisible());
    // The explorer, hidden until the main window shows it, goes with the main window.
    ASSERT_NE(explorerx, nullptr);
    EXPECT_FALSE(explorerx->isVisible());
    EXPECT_EQ(explorerx->parent(), master);
    Trigger(master, "FileCloseTarnwickBurn1");
    EXPECT_FALSE(master->isVisible());
    EXPECT_TRUE(QFile::exists(app.File("globalhex.gex")));
    EXPECT_TRUE(QFile::exists(app.File("tarnwick.mp3")));
    delete master;
    EXPECT_EQ(explorerx, nullptr);
    delete StatusForm;
    delete DriveSelectorForm;
    DriveSelectorForm = nullptr;
    delete TOCSelectorForm;
    TOCSelectorForm = nullptr;
    delete TrackRipperOptionsForm;
    TrackRipperOptionsForm = nullptr;
    delete TrackBrowserForm;
    TrackBrowserForm = nullptr;
    delete CDExplorerForm;
    CDExplorerForm = nullptr;
    delete VisualCueForm;
    VisualCueForm = nullptr;
    delete DeviceInformationForm;
    DeviceInformationForm = nullptr;
    QApplication::setQuitOnLastWindowClosed(true);
}

// The program itself: it finds the emulated recorder before it makes its windows and lists
// it in "CDDrives.ord" once its splash has closed.
TEST(Startup, TheProgramStartsWithAnEmulatedRecorder) {
    TTempAppDir app;
    WriteAll(app.File("License.txt"), "started");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARNWICK_APP_DIR", app.Path());
    env.insert("TARNWICK_EMULATED_DRIVES", "standard=" + app.File("blank.disc"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/MP3TarnwickBurn", {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !ReadAll(app.File("CDDrives.ord")).isEmpty(); }, 60000));
    EXPECT_EQ(ReadAll(app.File("CDDrives.ord")), "00:00  TARNWICK EMULATED CD-RW 1.00\n");
    EXPECT_TRUE(QFile::exists(app.File("blank.disc")));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

TEST(ScreenCanvas, PaintingBeginsAndEndsOnce) {
    TBUScreenCanvas screenx;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screenx.Width(), screen->geometry().width());
    EXPECT_EQ(screenx.Height(), screen->geometry().height());
    EXPECT_FALSE(screenx.Painting());
    EXPECT_EQ(screenx.Canvas(), nullptr);
    screenx.EndPaint(); // not painting: nothing to let go
    screenx.BeginPaint();
    ASSERT_TRUE(screenx.Painting());
    QPainter* canvas = screenx.Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isActive());
    EXPECT_EQ(canvas->device()->width(), screenx.Width());
    EXPECT_EQ(canvas->device()->height(), screenx.Height());
    screenx.BeginPaint(); // already painting: the same canvas
    EXPECT_EQ(screenx.Canvas(), canvas);
    screenx.EndPaint();
    EXPECT_FALSE(screenx.Painting());
    EXPECT_EQ(screenx.Canvas(), nullptr);
    screenx.BeginPaint();
    EXPECT_TRUE(screenx.Painting());
    screenx.EndPaint();
    EXPECT_FALSE(screenx.Painting());
}

// A logout (SIGTERM) or a lost terminal (SIGHUP) closes the running program as its close
// command does: the playlist, here the theme track its first run added, and the settings
// are saved, and the program ends by itself.
TEST(Startup, TheProgramClosesAtTheSessionsEnd) {
    struct TRun {
        int Signal;
        QTemporaryDir Folder;
        QProcess Program;
        QString File(const QString& name) const { return Folder.path() + "/" + name; }
    };
    std::vector<std::unique_ptr<TRun>> runs;
    for (int signal : {SIGTERM, SIGHUP}) {
        auto run = std::make_unique<TRun>();
        run->Signal = signal;
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/tarnwick.mp3",
                                run->File("tarnwick.mp3")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNWICK_APP_DIR", run->Folder.path() + "/");
        env.insert("TARNWICK_EMULATED_DRIVES", "standard=" + run->File("blank.disc"));
        run->Program.setProcessEnvironment(env);
        run->Program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/MP3TarnwickBurn", {});
        ASSERT_TRUE(run->Program.waitForStarted()) << run->Program.errorString().toStdString();
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        SCOPED_TRACE(run->Signal);
        // The first run is over once its marker is written.
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(run->File("License.txt")); }, 60000));
        EXPECT_FALSE(QFile::exists(run->File("digitalhold.zrc")));
        ::kill(pid_t(run->Program.processId()), run->Signal);
        ASSERT_TRUE(run->Program.waitForFinished(60000));
        EXPECT_EQ(run->Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->Program.exitCode(), 0);
        const auto saved = LoadPlaylistFile(run->File("digitalhold.zrc"));
        ASSERT_TRUE(saved.has_value());
        ASSERT_EQ(saved->size(), 1u);
        EXPECT_EQ(saved->front().Path(), run->File("tarnwick.mp3"));
        EXPECT_TRUE(QFile::exists(run->File("globalhex.gex")));
    }
}

// A logout while the program reads a long auto-saved playlist: the program reads on, then
// closes as its close command does, and the playlist it saves is the whole list. The list
// comes through a pipe in the playlist's place, so that the request arrives while the
// program is reading it.
TEST(Startup, ASessionsEndDuringAPlaylistsLoadSavesTheWholeList) {
    QTemporaryDir folder;
    const QString list = folder.filePath("digitalhold.zrc");
    WriteAll(folder.filePath("License.txt"), "started");
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    std::vector<TPlaylistItem> items(100000);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TPlaylistItem& item = items[i];
        item.Cells[pcPath] = QString("/music/album %1/song %2.mp3").arg(i / 12).arg(i);
        item.Caption = ItemCaption(int(i) + 1, item.Cells[pcPath]);
        item.Cells[pcTime] = TimeText(180000);
        item.Cells[pcMilliseconds] = "180000";
        item.Cells[pcIndex] = QString::number(i);
    }
    const QByteArray data = EncodePlaylistItems(items);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARNWICK_APP_DIR", folder.path() + "/");
    env.insert("TARNWICK_EMULATED_DRIVES", "standard=" + folder.filePath("blank.disc"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/MP3TarnwickBurn", {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    // Opening the pipe for writing returns once the program has opened it for reading.
    auto opened = std::async(std::launch::async, [&] {
        return ::open(QFile::encodeName(list).constData(), O_WRONLY | O_CLOEXEC);
    });
    if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        program.kill();
        // Lets the waiting open go.
        ::close(::open(QFile::encodeName(list).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        FAIL() << "the program never read its playlist";
    }
    const int pipe = opened.get();
    ASSERT_GE(pipe, 0);
    auto write = [pipe](QByteArrayView bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(pipe, bytes.data() + done, std::size_t(bytes.size() - done));
            ASSERT_GT(n, 0);
            done += n;
        }
    };
    const qsizetype half = data.size() / 2;
    write(QByteArrayView(data).first(half));
    ::kill(pid_t(program.processId()), SIGTERM);
    write(QByteArrayView(data).sliced(half));
    ::close(pipe);
    // The program still reads the rest, builds the list and saves it before it ends: a minute
    // and more under a sanitizer on a busy machine. The test's own time limit bounds the wait.
    ASSERT_TRUE(program.waitForFinished(-1));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const auto saved = LoadPlaylistFile(list);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), items.size());
    EXPECT_EQ(saved->back().Path(), items.back().Path());
}

// Two programs on one emulated recorder's disc: the second finds the disc owned by the
// first, says so, and never writes it; once the first has ended, the next one owns it.
TEST(Startup, ASecondProgramFindsTheEmulatedRecorderBusy) {
    QTemporaryDir discs, firstDir, secondDir, thirdDir;
    const QString disc = discs.filePath("shared.disc");
    auto start = [&](QProcess& program, const QTemporaryDir& appDir) {
        WriteAll(appDir.filePath("License.txt"), "started");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNWICK_APP_DIR", appDir.path() + "/");
        env.insert("TARNWICK_EMULATED_DRIVES", "standard=" + disc);
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/MP3TarnwickBurn", {});
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    };
    auto listed = [](const QTemporaryDir& appDir) {
        return WaitUntil([&] { return !ReadAll(appDir.filePath("CDDrives.ord")).isEmpty(); }, 60000);
    };
    QProcess first, second, third;
    start(first, firstDir);
    ASSERT_TRUE(listed(firstDir));
    const QByteArray before = ReadAll(disc);
    ASSERT_TRUE(before.startsWith("TARNWICK EMULATED DISC"));

    start(second, secondDir);
    QByteArray said;
    EXPECT_TRUE(WaitUntil(
        [&] {
            said += second.readAllStandardError();
            return said.contains("shows as busy");
        },
        60000));
    EXPECT_TRUE(said.contains(
        QString("%1 is in use by another program (process %2)").arg(disc).arg(first.processId()).toUtf8()))
        << said.toStdString();
    second.kill();
    second.waitForFinished();
    EXPECT_EQ(ReadAll(disc), before) << "the first program's disc is untouched";

    first.terminate();
    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished();
    }
    start(third, thirdDir);
    EXPECT_TRUE(listed(thirdDir));
    EXPECT_FALSE(third.readAllStandardError().contains("busy"));
    EXPECT_EQ(ReadAll(disc), before);
    third.kill();
    third.waitForFinished();
}
