#include "mainwindow/Startup.h"
#include "engine/burn/DriveSelector.h"
#include "engine/status/Status.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/splasher.h"
#include "platform/runtime/Title.h"
#include "support/Gui.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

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
        EXPECT_EQ(splashy.Timer2->isActive(), step < 16) << step;
    }
    EXPECT_EQ(SplashStep, 15);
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
    // Its creation, first run included, was complete when the body went on.
    EXPECT_EQ(master->FPlaylist.Count(), 1);
    EXPECT_TRUE(QFile::exists(app.File("License.txt")));
    EXPECT_TRUE(QFile::exists(app.File("CDDrives.ord")));
    // The windows that live until the end, after the main window.
    ASSERT_NE(StatusForm, nullptr);
    ASSERT_NE(DriveSelectorForm, nullptr);
    EXPECT_EQ(StatusForm->objectName(), "StatusForm");
    EXPECT_FALSE(StatusForm->isVisible());
    EXPECT_FALSE(DriveSelectorForm->isVisible());
    Trigger(master, "FileCloseTarnwickBurn1");
    EXPECT_FALSE(master->isVisible());
    EXPECT_TRUE(QFile::exists(app.File("globalhex.gex")));
    EXPECT_TRUE(QFile::exists(app.File("tarnwick.mp3")));
    delete master;
    delete StatusForm;
    delete DriveSelectorForm;
    DriveSelectorForm = nullptr;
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
