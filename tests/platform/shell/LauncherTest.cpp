/*
 * Checks how programs and files are started and what happens when that fails. Names are first
 * resolved against a folder; TBUExecute and Launcher() then start real processes, with no
 * recording launcher in between. Failures are silent on the direct calls, while OpenForUser tells
 * the user in a box, answered here by a script. The properties window is compared with the stat
 * tool.
 */
#include "platform/shell/Launcher.h"
#include "platform/shell/BUExecute.h"
#include "platform/shell/FileProperties.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Launcher, WindowsProgramNamesFindTheLinuxProgram) {
    QTemporaryDir dir;
    QFile exe(dir.filePath("SolvaneX"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    // An empty file without execute permission is enough for the name to resolve.
    exe.close();
    EXPECT_EQ(ResolveProgram("SolvaneX.exe", dir.path()), dir.filePath("SolvaneX"));
    // Only the .exe name is mapped to another one; other names are joined to the folder even when
    // no such file exists there. An absolute path comes back unchanged.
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
    // A generous bound: it catches a wait that never notices that the program did not start.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(Launcher().Open(dir.filePath("missing.doc"), "", dir.path()));
    execute.exec(dir.filePath("missing.doc"), "", dir.path()); // no message, no exception
}

// What the user asked to see and nothing could open is told in a box, not lost.
TEST(Launcher, WhatTheUserAskedToSeeButCannotOpenIsToldInABox) {
    QTemporaryDir dir;
    const QString page = dir.filePath("missing.html");
    // Must exist before the call, so that the box is answered by the script and does not wait for
    // a user.
    TScriptedDialogs boxes;
    boxes.Answer(mrOk);
    EXPECT_FALSE(OpenForUser(page, dir.path()));
    EXPECT_EQ(boxes.Texts(), QStringList{"Unable to open " + page +
                                         ".  No web browser or file manager could be started for it."});
    EXPECT_EQ(boxes.Shown().at(0).Type, mtError);
}

// The properties window of ours shows what stat says of the file.
TEST(Launcher, FilePropertiesAgreeWithStat) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song one.mp3");
    WriteAll(path, QByteArray(12345, 'x'));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ExeOther);
    // Asks for size, modification time and mode string, parted by bars, which gives fields 0, 1
    // and 2 below.
    const TToolResult stat = RunTool("stat", {"-c", "%s|%y|%A", path});
    ASSERT_EQ(stat.ExitCode, 0);
    const QStringList fields = QString::fromUtf8(stat.Out.trimmed()).split('|');
    TFilePropertiesDialog window(path);
    EXPECT_EQ(window.NameValue->text(), "song one.mp3");
    EXPECT_EQ(window.FolderValue->text(), dir.path());
    // Grouping commas and the unit are stripped, so a text such as "12,345 bytes" compares as
    // 12345.
    EXPECT_EQ(window.SizeValue->text().remove(',').remove(" bytes"), fields[0]);
    // The first 19 characters are the date and the time to the second; stat adds a fraction and a
    // zone after them.
    EXPECT_EQ(window.ModifiedValue->text(), fields[1].left(19));
    EXPECT_EQ(window.PermissionsValue->text(), fields[2]);
    EXPECT_FALSE(Launcher().ShowProperties(dir.filePath("missing.mp3")));
}
