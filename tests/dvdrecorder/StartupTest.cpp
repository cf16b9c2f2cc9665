// The recorder program's start-up: the splash on a virtual clock, the program body in
// this process and the program as a process of its own, the window's creation and
// first show, its picture buttons and the help command.
#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/DVDXS.h"
#include "dvdrecorder/Image1X.h"
#include "dvdrecorder/SolvaneStartup.h"
#include "dvdrecorder/Splasf.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/ClockTimer.h"
#include "platform/runtime/PropertySaver.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Title.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Mouse.h"
#include "support/PulseServer.h"
#include "support/RecordingLauncher.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include "RecorderRig.h"

#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include <QPushButton>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// The settings of the recorder in a registry of the test's own.
struct TStartupRegistry {
    QTemporaryDir Folder;
    TStartupRegistry() { TRegistry::SetFileName(Folder.filePath("registry.ini")); }
    // The body runs before Folder is destroyed, so the registry has already let go of this path
    // when the temporary folder is removed.
    ~TStartupRegistry() { TRegistry::SetFileName({}); }
    // The ASSERT leaves just this helper when the key does not open; the calling test carries on.
    // Call it before the window is created, since FormCreate acts on the stored value.
    void StoreTurnOff(const QString& value) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\software\\Quarvel Studios\\Solvane\\DataStream", true));
        reg.WriteString("CheckBox2.Checked", value);
    }
};

// Converted to QImage because images compare pixel by pixel with ==, which QPixmap does not offer.
QImage Picture(const QLabel* label) {
    return label->pixmap().toImage();
}
} // namespace

TEST(SolvaneSplash, CountsItsDotsAndClosesAtSevenSecondsBeforeTheEighthTick) {
    // Declared ahead of the splash so that the virtual clock is there when the splash's timers
    // start and outlives them.
    TFakeSleeper clock;
    TSplashC splash;
    EXPECT_EQ(splash.size(), QSize(437, 233));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(437, 233));
    EXPECT_EQ(splash.Label1->text(), "Loading Engine..");
    EXPECT_EQ(splash.Timer1->interval(), 7000);
    EXPECT_EQ(splash.Timer2->interval(), 900);
    splash.show();
    for (int tick = 1; tick <= 7; ++tick) {
        // Moving the clock makes the tick due; WaitUntil then lets the event loop deliver it. The
        // exact comparison also catches a tick too many.
        Sleep(900);
        ASSERT_TRUE(WaitUntil([&] { return SplashTicks == tick; })) << tick;
        // The caption already starts with two dots, so tick 1 leaves it as it was (1 + 1 = 2), and
        // tick 7 brings it to eight.
        const QString text = "Loading Engine" + QString(tick + 1, '.');
        EXPECT_EQ(splash.Label1->text(), text);
        // The longest caption has to fit as well, or its last dots would be cut off at the label's
        // edge.
        EXPECT_LE(QFontMetrics(splash.Label1->font()).horizontalAdvance(text),
                  splash.Label1->contentsRect().width());
        EXPECT_TRUE(splash.isVisible()) << tick;
    }
    // Seven ticks of 900 ms make 6,300 ms; 699 more stop one millisecond short of Timer1's 7,000,
    // and the Sleep(1) below reaches it.
    ASSERT_TRUE(SleepServed(699)); // 6,999 ms
    EXPECT_TRUE(splash.isVisible());
    Sleep(1);
    ASSERT_TRUE(WaitUntil([&] { return !splash.isVisible(); }));
    EXPECT_FALSE(splash.Timer1->isActive());
    // This goes on to 9,000 ms, past 7,200, where the eighth tick would have fallen. A count still
    // at 7 shows that Timer2 ended with the splash.
    ASSERT_TRUE(SleepServed(2000));
    EXPECT_EQ(SplashTicks, 7);
    EXPECT_EQ(splash.Label1->text(), "Loading Engine........");
}

// The body as the program runs it, on a clock that runs fast while the splash shows.
TEST(SolvaneProgram, TheBodyShowsTheSplashThenTheWindowsAndReturnsZero) {
    TTempAppDir app;
    TStartupRegistry registry;
    TFakeSleeper clock;
    // Emptied first, so that a title found while the splash shows could only have been set by the
    // body itself.
    SetApplicationTitle("");
    // These start at values the checks below reject, so the test fails if the driver never sees
    // the splash or the main window.
    QString titleDuringSplash = "unset";
    bool solvaneDuringSplash = true;
    int ticksAtClose = -1, heightShown = 0;
    bool formXHidden = false, formXOfSolvane = false;
    QString titleShown;
    // RunSolvaneX does not return until the program ends, so the test watches it from a timer that
    // fires inside the program's own event loop.
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = dynamic_cast<TSplashC*>(w); splash && splash->isVisible()) {
                titleDuringSplash = ApplicationTitle();
                solvaneDuringSplash = Solvane != nullptr;
                // Each firing moves the virtual clock by 50 ms, so about 140 firings carry the
                // splash through its 7,000 ms.
                Sleep(50);
                return;
            }
        if (Solvane && Solvane->isVisible()) {
            // Stopped before the close, so that no later firing reads or closes the window again.
            driver.stop();
            // The values are copied here because both windows are gone, and their pointers null,
            // once RunSolvaneX returns.
            ticksAtClose = SplashTicks;
            titleShown = ApplicationTitle();
            heightShown = Solvane->height();
            formXHidden = FormX && !FormX->isVisible();
            formXOfSolvane = FormX && FormX->findChild<QWidget*>("videowindow");
            Solvane->close();
        }
    });
    driver.start();
    EXPECT_EQ(RunSolvaneX(), 0);
    EXPECT_EQ(titleDuringSplash, "");
    EXPECT_FALSE(solvaneDuringSplash);
    EXPECT_EQ(ticksAtClose, 7);
    EXPECT_EQ(titleShown, "Solvane");
    EXPECT_EQ(heightShown, 400);
    EXPECT_TRUE(formXHidden);
    EXPECT_TRUE(formXOfSolvane);
    EXPECT_EQ(Solvane, nullptr);
    EXPECT_EQ(FormX, nullptr);
}

// SolvaneX from the build's program folder, with and without a sound server: it comes
// up, stays up past its splash and ends when asked (SIGTERM, as at a logout): the window
// closes as its Exit closes it, writing its settings, and the program ends by itself. The
// signal is sent once the window is made, when it first reads the settings file.
TEST(SolvaneProgram, RunsFromTheProgramFolderWithAndWithoutASoundServer) {
    // If the variable is unset, bin is empty and the ASSERT below ends the test before anything is
    // started.
    const QString bin = qEnvironmentVariable("TARNWICK_TEST_BIN");
    ASSERT_TRUE(QFile::exists(bin + "/SolvaneX"));
    EXPECT_TRUE(QFile::exists(bin + "/asw.html"));
    TPulseServer pulse;
    ASSERT_TRUE(pulse.Running()) << pulse.Error().toStdString();
    // Members are destroyed in reverse order: QProcess kills a program that is still running and
    // waits for it before the folders it uses are removed. This matters when an ASSERT leaves the
    // test early.
    struct TRun {
        QTemporaryDir AppDir, Config;
        QProcess Program;
    };
    // One descriptor serves both runs, each file having its own watch number. IN_CLOEXEC keeps the
    // started programs from inheriting it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    std::vector<std::unique_ptr<TRun>> runs;
    // Both programs are started before either is waited for, so the wait for the splash is shared.
    for (bool withServer : {false, true}) {
        auto run = std::make_unique<TRun>();
        const QString registry = run->Config.filePath("tarnwick/registry.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).path()));
        // The file has to exist before it can be watched. Watching after the write keeps the
        // test's own opening out of the events, and watching before the start means the program's
        // first opening cannot be missed.
        ASSERT_TRUE(WriteFileAtomically(registry, "[General]\n"));
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(registry).constData(), IN_OPEN), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNWICK_APP_DIR", run->AppDir.path());
        env.insert("XDG_CONFIG_HOME", run->Config.path());
        // The run with a server keeps the inherited environment. The other is pointed at a socket
        // path in its own empty folder, where nothing listens.
        if (!withServer)
            env.insert("PULSE_SERVER", "unix:" + run->AppDir.filePath("no-server"));
        run->Program.setProcessEnvironment(env);
        run->Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->Program.start(bin + "/SolvaneX", {});
        ASSERT_TRUE(run->Program.waitForStarted()) << run->Program.errorString().toStdString();
        runs.push_back(std::move(run));
    }
    // Past the seven seconds of the splash: both windows made.
    std::set<int> made;
    // A program may open its settings file more than once; the set counts each watch number once,
    // so two openings by one program do not pass for two windows.
    while (made.size() < runs.size()) {
        pollfd opened{watch, POLLIN, 0};
        // poll returns 0 when two minutes pass without an opening, and the test then fails instead
        // of hanging.
        ASSERT_EQ(::poll(&opened, 1, 120000), 1) << "a window was never made";
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        // One read can return several events of varying length, so each step adds the header and
        // the name's len. A watch on a file itself carries no name: two such events take 16 bytes
        // each, at offsets 0 and 16. A failed read gives -1 and skips the loop.
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            made.insert(e->wd);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    for (auto& run : runs) {
        ASSERT_EQ(run->Program.state(), QProcess::Running) << run->Program.exitCode();
        run->Program.terminate();
        EXPECT_TRUE(run->Program.waitForFinished(10000));
        // A program that SIGTERM simply killed would be reported as CrashExit, so NormalExit shows
        // that the signal was handled.
        EXPECT_EQ(run->Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->Program.exitCode(), 0);
        // The file began with an empty General section, so DataStream can only have come from the
        // program.
        const QByteArray registry = ReadAll(run->Config.filePath("tarnwick/registry.ini"));
        EXPECT_TRUE(registry.contains("DataStream")) << registry.toStdString();
    }
}

// Creation runs its steps in order; with "Turn OFF" stored the mixer is left alone. The
// DVD graph is the window's one graph: creating makes no navigator. Showing sets the
// height before the settings load.
TEST(SolvaneWindow, CreationAndFirstShow) {
    const std::pair<QString, bool> cases[] = {{"", true}, {"False", true}, {"True", false}};
    for (const auto& [stored, mixer] : cases) {
        SCOPED_TRACE(stored.toStdString());
        TStartupRegistry registry;
        if (!stored.isEmpty())
            registry.StoreTurnOff(stored);
        TRecorderWindow w;
        // Both flags are set to the opposite of what is expected, to show that FormCreate resets
        // them.
        w.RecordingFlag = "yes";
        w.PausedFlag = true;
        w.FormCreate();
        EXPECT_EQ(w.RecordingFlag, "no");
        EXPECT_FALSE(w.PausedFlag);
        QStringList expected = {"ShowCaptureDevice", "TakeMasterVolume"};
        if (mixer)
            expected << "SetupRecordingMixer";
        EXPECT_EQ(w.Timeline(), expected);
        EXPECT_EQ(w.Made, 0);
        // Still -1 after creation: the settings load on the first show, and the height recorded
        // then must already be 400.
        EXPECT_EQ(w.LoadedAtHeight, -1);
        w.show();
        EXPECT_EQ(w.height(), 400);
        EXPECT_EQ(w.LoadedAtHeight, 400);
        // The distance is |dx| + |dy|, which leaves a few pixels for rounding and the window's
        // frame.
        EXPECT_LE((w.geometry().center() - w.screen()->availableGeometry().center()).manhattanLength(), 8);
        // Every control the user works with shows whole, none over another.
        const QWidget* shown[] = {w.ElPanel1,   w.MMSlider1, w.Image1X10,   w.Image1X1,   w.mp3dvd,
                                  w.Tarnwickx3, w.Label4,    w.KamButton13, w.KamButton14};
        for (const QWidget* c : shown) {
            // Controls may have different parents, so their rectangles are brought into window
            // coordinates before they are compared.
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(w.rect().contains(r)) << c->objectName().toStdString();
            for (const QWidget* other : shown) {
                // A control lies within its parent by nature, so such pairs are left out in both
                // directions.
                if (other != c && other != c->parentWidget() && c != other->parentWidget()) {
                    EXPECT_FALSE(r.intersects(QRect(other->mapTo(&w, QPoint(0, 0)), other->size())))
                        << c->objectName().toStdString() << " " << other->objectName().toStdString();
                }
            }
        }
        w.close();
    }
}

TEST(SolvaneWindow, PictureButtonsShowTheirHoldersPictures) {
    TRecorderWindow w;
    w.show();
    // Down and Up are the numbers in the names of the hidden labels that hold the pictures:
    // Image1X10 shows Image1X12's while pressed and Image1X11's otherwise. DownOnEnter marks the
    // buttons that take the down picture as soon as the mouse enters.
    struct TRow {
        TImage1X* Button;
        int Down, Up;
        bool DownOnEnter;
    };
    const TRow rows[] = {
        {w.Image1X10, 12, 11, false}, {w.Image1X13, 15, 14, false}, {w.Image1X16, 18, 17, false},
        {w.Image1X19, 21, 20, false}, {w.Image1X22, 24, 23, false}, {w.Image1X25, 27, 26, false},
        {w.Image1X28, 30, 29, false}, {w.Image1X4, 6, 5, true},     {w.Image1X1, 3, 2, true}};
    for (const TRow& row : rows) {
        TImage1X* b = row.Button;
        SCOPED_TRACE(b->objectName().toStdString());
        auto* down = w.findChild<QLabel*>(QString("Image1X%1").arg(row.Down));
        auto* up = w.findChild<QLabel*>(QString("Image1X%1").arg(row.Up));
        ASSERT_TRUE(down && up);
        EXPECT_FALSE(down->isVisible());
        EXPECT_FALSE(up->isVisible());
        // If the two pictures were alike, the comparisons below would pass whichever one the
        // button showed.
        EXPECT_NE(Picture(down), Picture(up));
        EXPECT_EQ(Picture(b), Picture(up));
        const QPoint mid = b->rect().center();
        SendMouse(b, QEvent::MouseButtonPress, mid, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(Picture(b), Picture(down));
        SendMouse(b, QEvent::MouseButtonRelease, mid, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Picture(b), Picture(up));
        QEnterEvent enter(QPointF(mid), b->mapToGlobal(QPointF(mid)), b->mapToGlobal(QPointF(mid)));
        QCoreApplication::sendEvent(b, &enter);
        // Entering gives Image1X4 the picture of Image1X6, while Image1X10 keeps that of
        // Image1X11.
        EXPECT_EQ(Picture(b), Picture(row.DownOnEnter ? down : up));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(b, &leave);
        EXPECT_EQ(Picture(b), Picture(up));
    }
    EXPECT_EQ(w.Image1X4->toolTip(), "Master System Volume");
    EXPECT_EQ(w.Image1X1->toolTip(), "Brenloc Options");
    // Disabled, it hears nothing of the mouse coming and going.
    w.Image1X4->setEnabled(false);
    QEnterEvent enter(QPointF(1, 1), w.Image1X4->mapToGlobal(QPointF(1, 1)),
                      w.Image1X4->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(w.Image1X4, &enter);
    EXPECT_EQ(Picture(w.Image1X4), Picture(w.findChild<QLabel*>("Image1X5")));
    // The same rule on a bare TImage1X, counting handler calls instead of comparing pictures.
    int events = 0;
    TImage1X image;
    image.OnEnter = [&] { ++events; };
    image.OnExit = [&] { ++events; };
    image.setEnabled(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&image, &enter);
    QCoreApplication::sendEvent(&image, &leave);
    EXPECT_EQ(events, 0);
    // The same two events now count one each, which shows that the zero above came from the
    // disabling and not from events that never arrive.
    image.setEnabled(true);
    QCoreApplication::sendEvent(&image, &enter);
    QCoreApplication::sendEvent(&image, &leave);
    EXPECT_EQ(events, 2);
}

TEST(SolvaneWindow, HelpOpensTheHelpPageInTheProgramFolder) {
    TTempAppDir app;
    // Installed before the command runs, so that the launch is recorded and can be inspected.
    TRecordingLauncher launcher;
    TRecorderWindow w;
    w.Help1->trigger();
    const auto launches = launcher.Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].Verb, "open");
    EXPECT_EQ(launches[0].File, "asw.html");
    EXPECT_EQ(launches[0].Parameters, "");
    // The page is given by its bare name, so it is found through the working directory, which has
    // to be the program folder.
    EXPECT_EQ(launches[0].Directory, app.Path());
}
