#include "platform/shell/BUExecute.h"
#include "platform/shell/Launcher.h"
#include "support/Tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Launcher, WindowsProgramNamesFindTheLinuxProgram) {
    QTemporaryDir dir;
    QFile exe(dir.filePath("SolvaneX"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    EXPECT_EQ(ResolveProgram("SolvaneX.exe", dir.path()), dir.filePath("SolvaneX"));
    EXPECT_EQ(ResolveProgram("notes.txt", dir.path()), dir.filePath("notes.txt"));
    EXPECT_EQ(ResolveProgram("/abs/x.exe", dir.path()), "/abs/x.exe");
}

TEST(Launcher, RealLauncherWaitsAndFailsQuietly) {
    QTemporaryDir dir;
    QString marker = dir.filePath("done");
    TBUExecute execute;
    // ExecuteAndWait returns only after the process has ended.
    execute.ExecuteAndWait("sh -c \"sleep 0.2; touch " + marker + "\"", 1);
    EXPECT_TRUE(QFile::exists(marker));
    QElapsedTimer t;
    t.start();
    execute.ExecuteAndWait("/no/such/program", 1);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(Launcher().Open(dir.filePath("missing.doc"), "", dir.path()));
    execute.exec(dir.filePath("missing.doc"), "", dir.path()); // no message, no exception
}
