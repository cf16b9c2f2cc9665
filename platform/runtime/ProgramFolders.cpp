#include "platform/runtime/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString UserFolderName = QStringLiteral("MP3TarnwickBurn");

QString WithSlash(QString dir) {
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

bool InGroup(gid_t gid) {
    if (gid == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

// The permission class that applies to this user decides, as for anyone but the super-user.
bool WritableByBits(const QString& dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid == geteuid())
        return st.st_mode & S_IWUSR;
    if (InGroup(st.st_gid))
        return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// $XDG_DATA_HOME, or its default when unset or not absolute.
QString UserDataFolder() {
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(set))
        return set;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// A folder of the system's own software: the package manager owns it, and whoever runs the
// program (the super-user too) must leave nothing in it that a removal would leave behind.
bool SystemFolder(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    return clean == QStringLiteral("/usr") || clean.startsWith(QStringLiteral("/usr/"));
}

QString ExecutableFolder() {
    const QString exe = QCoreApplication::instance()
                            ? QCoreApplication::applicationFilePath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The executable's path up to and including its last separator.
    return exe.left(exe.lastIndexOf('/') + 1);
}

} // namespace

TProgramFolders DecideProgramFolders(const QString& executableFolder, const QString& appDir,
                                     const QString& userDataFolder) {
    if (!appDir.isEmpty())
        return {WithSlash(appDir), WithSlash(appDir)};
    const QString install = WithSlash(executableFolder);
    if ((WritableByBits(install) && !SystemFolder(install)) || userDataFolder.isEmpty())
        return {install, install};
    return {install, WithSlash(userDataFolder) + UserFolderName + '/'};
}

TProgramFolders RunningProgramFolders() {
    TProgramFolders folders =
        DecideProgramFolders(ExecutableFolder(), qEnvironmentVariable("TARNWICK_APP_DIR"), UserDataFolder());
    if (folders.Program != folders.Install)
        QDir().mkpath(folders.Program);
    return folders;
}

QString ProgramFolder() {
    return RunningProgramFolders().Program;
}

QString InstallFolder() {
    return RunningProgramFolders().Install;
}

QString ShippedFile(const QString& name) {
    const TProgramFolders folders = RunningProgramFolders();
    const QString own = folders.Program + name;
    if (folders.Program == folders.Install || QFileInfo::exists(own))
        return own;
    const QString shipped = folders.Install + name;
    return QFileInfo::exists(shipped) ? shipped : own;
}
