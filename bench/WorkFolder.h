#pragma once
// The work folder of a benchmark program: a private folder in the temporary folder (which the
// runner script points at a folder of its own in memory) that holds the program's inputs and
// outputs. It is removed when the program ends in any way it can notice: its return, a failure,
// and the signals that end a process, whose handler removes it with system calls alone.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace WorkFolderDetail {
// The folder's path for the signal handler, which may read nothing that could be half made.
inline char Path[4096];
inline QString Folder;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
// What each of them did before.
inline struct sigaction Earlier[std::size(EndingSignals)];

// Removes name in the folder parent (a file, or a folder with all it holds) through system calls
// only, so that a signal handler may call it.
inline void RemoveTree(int parent, const char* name) {
    if (unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // Removing entries while reading the folder may hide some from the same pass.
    bool found = true;
    for (int pass = 0; found && pass < 4; ++pass) {
        found = false;
        lseek(folder, 0, SEEK_SET);
        alignas(dirent64) char buffer[8192];
        for (long n; (n = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;)
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* child = entry->d_name;
                if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0)))
                    continue;
                found = true;
                RemoveTree(folder, child);
            }
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

inline void OnEndingSignal(int signal) {
    if (Path[0])
        RemoveTree(AT_FDCWD, Path);
    // The handler was reset as it ran: the signal now ends the process as it would have.
    raise(signal);
}
} // namespace WorkFolderDetail

// The program's work folder while it lives (one per program).
class TWorkFolder {
public:
    TWorkFolder() {
        using namespace WorkFolderDetail;
        FDir.setAutoRemove(true);
        if (!FDir.isValid())
            return;
        Folder = FDir.path();
        const QByteArray path = QFile::encodeName(Folder);
        // A path the handler could only cut short is left to the end of the program.
        if (path.size() >= qsizetype(sizeof Path))
            return;
        std::memcpy(Path, path.constData(), std::size_t(path.size()) + 1);
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // A signal the program was started to ignore (as nohup does) stays ignored.
        for (int i = 0; i < int(std::size(EndingSignals)); ++i)
            if (sigaction(EndingSignals[i], nullptr, &Earlier[i]) == 0 && Earlier[i].sa_handler != SIG_IGN)
                sigaction(EndingSignals[i], &action, nullptr);
    }
    ~TWorkFolder() {
        using namespace WorkFolderDetail;
        if (!Path[0])
            return;
        for (int i = 0; i < int(std::size(EndingSignals)); ++i)
            if (Earlier[i].sa_handler != SIG_IGN)
                sigaction(EndingSignals[i], &Earlier[i], nullptr);
        Path[0] = 0;
        Folder.clear();
    }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    bool Valid() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;
};

// A path in the work folder (the folder itself for an empty name).
inline QString WorkPath(const QString& name = {}) {
    return name.isEmpty() ? WorkFolderDetail::Folder : WorkFolderDetail::Folder + "/" + name;
}

// Before each repetition of a pair: when the work folder is on a disk, the pages earlier runs
// left to write are written now, so that no timed run pays for them.
inline void SettleWorkFolder(const benchmark::State&) {
    struct statfs fs {};
    if (statfs(QFile::encodeName(WorkPath()).constData(), &fs) == 0 && fs.f_type != TMPFS_MAGIC)
        sync();
}
