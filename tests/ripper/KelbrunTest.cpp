#include "ripper/Kelbrun.h"

#include "RipperDiscs.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Title.h"
#include "ripper/CDMain.h"
#include "ripper/CDRIP.h"
#include "support/Gui.h"
#include "support/TempAppDir.h"

#include <QComboBox>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

using Kelbrun = TRipperDiscs;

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARNWICK_APP_DIR", app.Path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("TARNWICK_EMULATED_DRIVES", "reader=" + Disc.Cue);
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/kelbrun", {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    // Past the first drive selection, a second after the window was made.
    EXPECT_FALSE(program.waitForFinished(2500)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
}
