#include "platform/runtime/AtomicFile.h"

#include <QFileInfo>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex gFaultMutex;
std::function<bool(const QString&)> gFault;

bool Faulted(const QString& path) {
    std::lock_guard lock(gFaultMutex);
    return gFault && gFault(path);
}
} // namespace

TAtomicFile::TAtomicFile(const QString& path) : FFile(path), FPath(path) {}

TAtomicFile::~TAtomicFile() {
    if (FFile.isOpen())
        FFile.cancelWriting();
}

bool TAtomicFile::Open() {
    // The file would be refused as not writable; the system's reason says why.
    const QByteArray target = QFile::encodeName(FPath);
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0) {
        FError = qt_error_string(errno);
        FFailed = true;
        return false;
    }
    FFile.setDirectWriteFallback(false);
    // Unbuffered, so that a full disk shows in Write, where its reason can still be had:
    // a buffer flushed at the commit loses it to a short write.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        FError = FFile.errorString();
        FFailed = true;
        return false;
    }
    return true;
}

bool TAtomicFile::Write(const QByteArray& data) {
    return Write(data.constData(), data.size());
}

bool TAtomicFile::Write(const char* data, qint64 size) {
    if (FFailed || !FFile.isOpen())
        return false;
    // A write that stops short (the disk filled up) answers with what it wrote and no
    // reason; writing the rest again brings the system's reason.
    while (size > 0) {
        const qint64 written = FFile.write(data, size);
        if (written <= 0) {
            FError = FFile.errorString();
            FFailed = true;
            FFile.cancelWriting();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TAtomicFile::Commit() {
    if (FFailed || !FFile.isOpen())
        return false;
    if (Faulted(FPath)) {
        FError = QStringLiteral("No space left on device");
        FFailed = true;
        FFile.cancelWriting();
        FFile.commit(); // discards the temporary file
        return false;
    }
    if (!FFile.commit()) {
        FError = FFile.errorString();
        FFailed = true;
        return false;
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    TAtomicFile file(path);
    bool ok = file.Open() && file.Write(data) && file.Commit();
    if (!ok && error)
        *error = file.ErrorString();
    return ok;
}

QString KeepDamagedFile(const QString& path, TKeepDamaged how) {
    for (int n = 0; n < 1000; ++n) {
        const QString kept = path + ".damaged" + (n > 0 ? '.' + QString::number(n) : QString());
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
