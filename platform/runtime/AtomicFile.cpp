#include "platform/runtime/AtomicFile.h"

#include <mutex>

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
    FFile.setDirectWriteFallback(false);
    if (!FFile.open(QIODevice::WriteOnly)) {
        FError = FFile.errorString();
        FFailed = true;
        return false;
    }
    return true;
}

bool TAtomicFile::Write(const QByteArray& data) { return Write(data.constData(), data.size()); }

bool TAtomicFile::Write(const char* data, qint64 size) {
    if (FFailed || !FFile.isOpen())
        return false;
    if (FFile.write(data, size) != size) {
        FError = FFile.errorString();
        FFailed = true;
        FFile.cancelWriting();
        return false;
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

void SetAtomicFileFault(std::function<bool(const QString& path)> fault) {
    std::lock_guard lock(gFaultMutex);
    gFault = std::move(fault);
}
