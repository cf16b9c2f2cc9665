#include "platform/runtime/ProgramFolders.h"
#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Which folder is written and which is read, for each kind of install folder.
TEST(ProgramFolders, AWritableInstallFolderIsTheProgramFolderElseTheUsersDataFolder) {
    QTemporaryDir root;
    const QString writable = root.filePath("build/bin");
    const QString readOnly = root.filePath("usr/lib/mp3tarnwickburn");
    ASSERT_TRUE(QDir().mkpath(writable));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Read-only by its bits: the super-user too takes it for one.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString data = root.filePath("data");
    const struct {
        QString Exe, AppDir, UserData, Install, Program;
    } cases[] = {
        {writable, "", data, writable + "/", writable + "/"},
        {readOnly + "/", "", data, readOnly + "/", data + "/MP3TarnwickBurn/"},
        {readOnly, "", data + "/", readOnly + "/", data + "/MP3TarnwickBurn/"},
        // The override is both folders, whatever the install folder.
        {readOnly, "/opt/tarnwick", data, "/opt/tarnwick/", "/opt/tarnwick/"},
        {writable, "/opt/tarnwick/", data, "/opt/tarnwick/", "/opt/tarnwick/"},
        // A system folder is never the program folder, even for the super-user who may
        // write it.
        {"/usr/lib", "", data, "/usr/lib/", data + "/MP3TarnwickBurn/"},
        {"/usr/local/lib/../lib/", "", data, "/usr/local/lib/../lib/", data + "/MP3TarnwickBurn/"},
        // A folder that is not there cannot be written.
        {root.filePath("gone"), "", data, root.filePath("gone") + "/", data + "/MP3TarnwickBurn/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Exe + " " + c.AppDir).toStdString());
        const TProgramFolders folders = DecideProgramFolders(c.Exe, c.AppDir, c.UserData);
        EXPECT_EQ(folders.Install, c.Install);
        EXPECT_EQ(folders.Program, c.Program);
    }
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProgramFolders, ShippedFilesAreTheProgramFoldersWhenItHoldsThem) {
    TTempAppDir app;
    EXPECT_EQ(ProgramFolder(), app.Path());
    EXPECT_EQ(InstallFolder(), app.Path());
    // One folder for both: a shipped name is always the program folder's.
    EXPECT_EQ(ShippedFile("eqdata.ini"), app.File("eqdata.ini"));
    EXPECT_EQ(ShippedFile("Templates/x.cdt"), app.File("Templates/x.cdt"));
}
