#include "ripper/Kelbrun.h"

#include "RipperDiscs.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SessionEnd.h"
#include "platform/runtime/Title.h"
#include "ripper/CDMain.h"
#include "ripper/CDRIP.h"
#include "support/Gui.h"
#include "support/TempAppDir.h"

#include <QComboBox>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using Kelbrun = TRipperDiscs;

namespace {
// Starts the program with its own program folder and configuration, and the disc's image in
// its reader.
void StartKelbrun(QProcess& program, const TTempAppDir& app, const QTemporaryDir& config,
                  const QString& cue) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARNWICK_APP_DIR", app.Path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("TARNWICK_EMULATED_DRIVES", "reader=" + cue);
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/kelbrun", {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
}
} // namespace

TEST_F(Kelbrun, TheBodyRunsTheFilledWindowUntilItCloses) {
    TTempAppDir app;
    QTemporaryDir regDir;
    TRegistry::SetFileName(regDir.filePath("registry.ini"));
    const int drive = Insert(AudioDisc({300, 200}));
    {
        TRegistry reg;
        reg.OpenKey("\\Software\\Pellinor\\Kestrow", true);
        reg.WriteInteger("DeviceID", drive);
    }
    QString title;
    int rows = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!CDMainForm || CDMainForm->mainlist->topLevelItemCount() == 0)
            return;
        watch.stop();
        title = ApplicationTitle();
        rows = CDMainForm->mainlist->topLevelItemCount();
        CDMainForm->close();
    });
    watch.start();
    EXPECT_EQ(RunKelbrun(), 0);
    EXPECT_EQ(title, "Fenwright");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(CDMainForm, nullptr);
    EXPECT_TRUE(QFile::exists(app.File("kelbrookzrc.bin")));
    TRegistry::SetFileName({});
}

TEST_F(Kelbrun, AFailingRipLayerStillStartsTheWindow) {
    const QByteArray previous = qgetenv("TARNWICK_EMULATED_DRIVES");
    qputenv("TARNWICK_EMULATED_DRIVES", "nonsense=x");
    TCdDriveList::Instance().Reset();
    Insert(AudioDisc({300}));
    {
        TTempAppDir app;
        QTemporaryDir regDir;
        TRegistry::SetFileName(regDir.filePath("registry.ini"));
        TCDMainForm f;
        EXPECT_EQ(f.CDRIP1->TrackCount(), 0);
        EXPECT_TRUE(f.CDRIP1->Tracks().empty());
        EXPECT_EQ(f.Devcombo->count(), TCdDriveList::Instance().Count());
        TRegistry::SetFileName({});
    }
    qputenv("TARNWICK_EMULATED_DRIVES", previous);
    if (previous.isEmpty())
        qunsetenv("TARNWICK_EMULATED_DRIVES");
}

TEST_F(Kelbrun, TheProgramStaysUpWithAnImageDrive) {
    TTempAppDir app;
    QTemporaryDir config;
    Insert(AudioDisc({300}));
    QProcess program;
    StartKelbrun(program, app, config, Disc.Cue);
    // Past the first drive selection, a second after the window was made.
    EXPECT_FALSE(program.waitForFinished(2500)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
}

// A logout while the program runs (SIGTERM, as a desktop sends it at the session's end): the
// window closes as its Exit closes it, writing kelbrookzrc.bin and the registry file, and the
// program ends by itself. The signal is sent once the program reads the disc's image, at the
// first drive selection in its message loop.
TEST_F(Kelbrun, TheProgramClosesAtTheSessionsEnd) {
    TTempAppDir app;
    QTemporaryDir config;
    Insert(AudioDisc({300}));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(Dir.path()).constData(), IN_OPEN), 0);
    QProcess program;
    StartKelbrun(program, app, config, Disc.Cue);
    pollfd opened{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&opened, 1, 60000), 1) << "the image was never read";
    ::close(watch);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(app.File("kelbrookzrc.bin")));
    const QString registry = ReadAll(config.filePath("tarnwick/registry.ini"));
    EXPECT_TRUE(registry.contains("Kestrow")) << registry.toStdString();
    EXPECT_TRUE(registry.contains("DeviceID")) << registry.toStdString();
}

// The end of the session through the program's body: it reaches the window once it is up
// (or as soon as it is, when it came while the window was made), and the body returns.
TEST_F(Kelbrun, TheSessionsEndClosesTheBodysWindow) {
    TTempAppDir app;
    QTemporaryDir regDir;
    TRegistry::SetFileName(regDir.filePath("registry.ini"));
    Insert(AudioDisc({300}));
    for (bool whileMade : {false, true}) {
        SCOPED_TRACE(whileMade);
        QFile::remove(app.File("kelbrookzrc.bin"));
        bool quit = false;
        TSessionEndWatch watch([&] { EndKelbrunSession([&] { quit = true; }); });
        if (whileMade)
            EndKelbrunSession([&] { quit = true; });
        else
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        EXPECT_EQ(RunKelbrun(), 0);
        EXPECT_TRUE(quit);
        EXPECT_EQ(CDMainForm, nullptr);
        EXPECT_TRUE(QFile::exists(app.File("kelbrookzrc.bin")));
        TRegistry reg;
        EXPECT_TRUE(reg.OpenKey("\\Software\\Pellinor\\Kestrow", false));
    }
    TRegistry::SetFileName({});
}
