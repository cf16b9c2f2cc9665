/*
 * Fills a temporary file in the target's folder and renames it over the target at the end. A
 * TAtomicFile holds the open descriptor and is driven as Open, any number of Writes, then Commit;
 * the first failure discards the temporary and makes later Write and Commit calls return false. A
 * TSideFile holds only a name, for a writer that opens the file itself between Open and Commit. In
 * both, FTempName is what the destructor unlinks, so a successful Commit clears it.
 */
#include "platform/runtime/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex gFaultMutex;
std::function<bool(const QString&)> gFault;

// The hook runs with the mutex held, so it must not call SetAtomicFileFault itself.
bool Faulted(const QString& path) {
    std::lock_guard lock(gFaultMutex);
    return gFault && gFault(path);
}

// Names beside the target for its temporary file, tried until one is free.
constexpr int TempNameAttempts = 100;
// Adds a dot and a random 32-bit number in base 36, at most seven characters. The name stays in
// the target's folder because a rename cannot cross file systems.
QByteArray TempName(const QByteArray& target) {
    return target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// A temporary file under a name of its own, for file systems without unnamed ones; the name
// is set only when the file was made.
int CreateNamedTemp(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
        const QByteArray candidate = TempName(target);
        // O_EXCL refuses a name already in use, so another file is not opened by chance.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            name = candidate;
        // Only a taken name is worth another draw; other errors go back with errno intact.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

TAtomicFile::TAtomicFile(const QString& path, TSync sync) : FPath(path), FSync(sync) {}

TAtomicFile::~TAtomicFile() {
    Abandon();
}

// The error comes in as a value, read before Abandon's close and unlink can change errno.
bool TAtomicFile::Fail(int error) {
    FError = qt_error_string(error);
    FFailed = true;
    Abandon();
    return false;
}

// Resets what it releases, so the destructor can call it again after Fail. An unnamed file
// vanishes with its close.
void TAtomicFile::Abandon() {
    if (FFile >= 0)
        ::close(FFile);
    FFile = -1;
    if (!FTempName.isEmpty())
        ::unlink(FTempName.constData());
    FTempName.clear();
}

bool TAtomicFile::Open() {
    const QByteArray target = QFile::encodeName(FPath);
    // The file would be refused as not writable; the system's reason says why.
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A rename needs write access to the folder only; without this check a read-only target would
    // be replaced.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return Fail(errno);
    const QByteArray folder = QFile::encodeName(QFileInfo(FPath).absolutePath());
    FFile = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // EOPNOTSUPP comes from a file system without O_TMPFILE, EISDIR from a kernel that does not
    // know the flag.
    if (FFile < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        FFile = CreateNamedTemp(target, FTempName);
    if (FFile < 0)
        return Fail(errno);
    // The mask drops the file type: 0100644 becomes 0644. Unlike the mode given to open, fchmod
    // ignores the umask.
    if (exists && ::fchmod(FFile, existing.st_mode & 07777) != 0)
        return Fail(errno);
    return true;
}

bool TAtomicFile::Write(const QByteArray& data) {
    return Write(data.constData(), data.size());
}

bool TAtomicFile::Write(const char* data, qint64 size) {
    if (FFailed || FFile < 0)
        return false;
    // A write that stops short (the disk filled up) answers with what it wrote and no
    // reason; writing the rest again brings the system's reason.
    while (size > 0) {
        const ssize_t written = ::write(FFile, data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno and would loop forever, so it counts as a full disk.
        if (written <= 0)
            return Fail(written < 0 ? errno : ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool TAtomicFile::Commit() {
    if (FFailed || FFile < 0)
        return false;
    if (Faulted(FPath))
        return Fail(ENOSPC);
    if (FSync == Durable && ::fdatasync(FFile) != 0)
        return Fail(errno);
    const QByteArray target = QFile::encodeName(FPath);
    if (FTempName.isEmpty()) {
        // The file gets a temporary name first: a link cannot replace the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(FFile);
        for (int attempt = 0; attempt < TempNameAttempts && FTempName.isEmpty(); ++attempt) {
            const QByteArray name = TempName(target);
            // The /proc entry is a link to the open file; AT_SYMLINK_FOLLOW links the file itself.
            // This needs the descriptor, so it comes before the close.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                FTempName = name;
            else if (errno != EEXIST)
                return Fail(errno);
        }
        if (FTempName.isEmpty())
            return Fail(EEXIST);
    }
    // Closing can still report a write error, so it precedes the rename. FFile is reset first to
    // keep Abandon from closing the number twice.
    const int closed = ::close(FFile);
    FFile = -1;
    if (closed != 0)
        return Fail(errno);
    if (::rename(FTempName.constData(), target.constData()) != 0)
        return Fail(errno);
    FTempName.clear();
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    TAtomicFile file(path);
    bool ok = file.Open() && file.Write(data) && file.Commit();
    if (!ok && error)
        *error = file.ErrorString();
    return ok;
}

TSideFile::TSideFile(const QString& path) : FPath(path) {}

TSideFile::~TSideFile() {
    if (!FTempName.isEmpty())
        ::unlink(FTempName.constData());
}

bool TSideFile::Open(bool create) {
    const int file = CreateNamedTemp(QFile::encodeName(FPath), FTempName);
    if (file < 0) {
        FError = qt_error_string(errno);
        return false;
    }
    ::close(file);
    // Making the file proved the name free; the name is kept for Commit and the destructor.
    if (!create)
        ::unlink(FTempName.constData());
    return true;
}

bool TSideFile::Commit() {
    const QByteArray target = QFile::encodeName(FPath);
    struct stat existing {};
    // ENOENT answers a Commit without a successful Open, or a second one after success.
    int error = FTempName.isEmpty() ? ENOENT : 0;
    if (error == 0 && ::stat(target.constData(), &existing) == 0 &&
        ::chmod(FTempName.constData(), existing.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::rename(FTempName.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        FError = qt_error_string(error);
        return false;
    }
    FTempName.clear();
    return true;
}

QString NotWrittenText(const QString& path) {
    return QFileInfo::exists(path)
               ? QString("%1 could not be written whole; the file there was left as it was.").arg(path)
               : QString("%1 could not be written whole and was not kept.").arg(path);
}

QString KeepDamagedFile(const QString& path, TKeepDamaged how) {
    for (int n = 0; n < 1000; ++n) {
        const QString kept = path + ".damaged" + (n > 0 ? '.' + QString::number(n) : QString());
        // A dangling link does not count as existing, hence the second test.
        if (QFileInfo(kept).exists() || QFileInfo(kept).isSymLink())
            continue;
        // Neither call replaces a file that appeared in the meantime.
        const bool ok = how == TKeepDamaged::Move ? QFile::rename(path, kept) : QFile::copy(path, kept);
        return ok ? kept : QString();
    }
    return {};
}

void SetAtomicFileFault(std::function<bool(const QString& path)> fault) {
    std::lock_guard lock(gFaultMutex);
    gFault = std::move(fault);
}
