/*
 * Execute works in a fixed order: open the source, stop early if both names are one file, note the
 * date, check the space, make the folder, clear an old file out of the way, copy block by block,
 * then set the date and delete the source of a move. Failures go through Fail, which keeps the
 * text for LastError; the space and folder failures also go through Report.
 */
#include "mainwindow/CopyFile.h"

#include "platform/runtime/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cmath>
#include <vector>

namespace {

constexpr std::int64_t BlockSize = 4096;
const QString NoSpaceText = QStringLiteral("Enought disk space for access");
const QString NoFolderText = QStringLiteral("Error on make new directory");

// The nearest folder of the path that exists (the path itself when it does).
QString ExistingFolder(QString folder) {
    // Climbs one level at a time, as from /a/b/c to /a/b to /a. The root is its own parent, which
    // ends the loop when nothing on the way is a folder.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

QString BackupName(const QString& name) {
    const QFileInfo info(name);
    // completeBaseName drops just the last extension: list.old.txt becomes list.old.BAK, and
    // list.txt and list.doc share one backup name.
    return info.absoluteDir().filePath(info.completeBaseName() + ".BAK");
}

} // namespace

std::function<std::int64_t(const QString&)> TCopyFile::FreeSpaceOf = [](const QString& folder) {
    return std::int64_t(QStorageInfo(folder).bytesAvailable());
};

bool TCopyFile::FileCanOpen(const QString& name) {
    QFile f(name);
    return QFileInfo(name).isFile() && f.open(QIODevice::ReadOnly);
}

std::int64_t TCopyFile::FileSizeOf(const QString& name) {
    return FileCanOpen(name) ? QFileInfo(name).size() : 0;
}

bool TCopyFile::BackupFile(const QString& name) {
    if (!QFileInfo::exists(name))
        return false;
    // An older backup gives way to the new one.
    const QString backup = BackupName(name);
    QFile::remove(backup);
    // rename does not overwrite an existing file, so it would fail if the old backup were still
    // there.
    return QFile::rename(name, backup);
}

bool TCopyFile::ReplaceByRename(const QString& from, const QString& to, bool backup) {
    if (!QFileInfo::exists(from))
        return false;
    // If the old file can be neither moved nor deleted, the rename below refuses to overwrite it
    // and the result is false.
    if (backup)
        BackupFile(to);
    else
        QFile::remove(to);
    return QFile::rename(from, to);
}

bool TCopyFile::MakeFolder(const QString& path) {
    // Success is judged by the folder being there afterwards, so one that already existed counts
    // as made.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QDateTime GetFileDateOf(const QString& name) {
    return TCopyFile::FileCanOpen(name) ? QFileInfo(name).lastModified() : QDateTime();
}

void SetFileDateOf(const QString& name, const QDateTime& date) {
    QFile f(name);
    if (date.isValid() && f.open(QIODevice::ReadWrite))
        f.setFileTime(date, QFileDevice::FileModificationTime);
}

std::int64_t TCopyFile::WriteBlock(QFile& file, const char* data, std::int64_t size) {
    return file.write(data, size);
}

void TCopyFile::Report(const QString& message) {
    // FReported stays false in silent mode, which tells the caller that the user has not heard of
    // the problem.
    if (RequestOrSilent != swCRequest)
        return;
    FReported = true;
    if (OnDialog)
        OnDialog(message);
    else
        MessageDlg(message, mtWarning, mbOK);
}

bool TCopyFile::Fail(const QString& error) {
    FLastError = error;
    return false;
}

void TCopyFile::Progress(int percent) {
    if (ProgressOrSilent == swCProgress && OnProgress)
        OnProgress(percent);
}

bool TCopyFile::Execute() {
    FLastError.clear();
    FReported = false;
    const QString source = QFileInfo(Source).absoluteFilePath();
    const QString destination = QFileInfo(Destination).absoluteFilePath();
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return Fail(in.errorString());
    // Canonical paths resolve links and "..", so two spellings of one file are recognised. Without
    // this test a replacing copy would delete its own source.
    const QFileInfo target(destination);
    // A file copied or moved onto itself is already where it should be.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return true;
    const std::int64_t size = in.size();
    QDateTime date = DateOptions == swCSource ? GetFileDateOf(source) : QDateTime();
    const bool exists = target.exists();
    const bool append = exists && OverOrAppend == swCAppend;
    // Read now, because the old file is renamed or deleted before the copy is written.
    if (exists && DateOptions == swCDest)
        date = GetFileDateOf(destination);

    // The space is checked before anything changes; a replaced file frees its own.
    const std::int64_t freed = exists && !append && BackupOrThrow == swCThrow ? FileSizeOf(destination) : 0;
    // With 10,000 bytes free, a 12,000-byte source and a 3,000-byte file to be deleted, 13,000 is
    // enough; if the old file is kept as a backup it frees nothing and the copy is refused.
    if (FreeSpaceOf(ExistingFolder(target.absolutePath())) + freed < size) {
        Report(NoSpaceText);
        return Fail(NoSpaceText);
    }
    if (!exists && !MakeFolder(target.absolutePath())) {
        Report(NoFolderText);
        return Fail(NoFolderText);
    }
    if (exists && !append) {
        if (BackupOrThrow == swCBackup ? !BackupFile(destination) : !QFile::remove(destination))
            return Fail(QStringLiteral("Cannot replace ") + destination);
    }

    QFile out(destination);
    const std::int64_t before = append ? target.size() : 0;
    // Unbuffered, so that a short write shows at the block that caused it.
    if (!out.open(append ? QIODevice::Append | QIODevice::Unbuffered
                         : QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return Fail(out.errorString());

    // Rounded up: 4,097 bytes make 2 blocks. The minimum of 1 keeps the percentage from dividing
    // by zero for an empty file.
    const std::int64_t blocks = std::max<std::int64_t>(1, (size + BlockSize - 1) / BlockSize);
    Progress(0);
    std::vector<char> buffer(BlockSize);
    std::int64_t count = 0;
    QString error;
    for (;;) {
        if (OnCopy)
            OnCopy();
        const std::int64_t got = in.read(buffer.data(), BlockSize);
        if (got < 0) {
            error = in.errorString();
            break;
        }
        const bool whole = got == 0 || WriteBlock(out, buffer.data(), got) == got;
        ++count;
        Progress(int(std::lrint(double(count) * 100 / double(blocks))));
        if (!whole)
            error = out.errorString().isEmpty() ? QStringLiteral("Disk full") : out.errorString();
        if (got == 0 || !whole)
            break;
    }
    in.close();
    out.close();
    // An error that first appears on closing still fails the copy, so a move keeps its source.
    if (error.isEmpty() && out.error() != QFileDevice::NoError)
        error = out.errorString();
    if (!error.isEmpty()) {
        // Nothing of a failed copy stays: an appended file is cut back, a new one removed.
        if (append)
            QFile(destination).resize(before);
        else
            QFile::remove(destination);
        return Fail(error);
    }
    Progress(100);
    // Done after closing, since later writes would change the time again. With swCDest and no
    // earlier destination the date is invalid, and SetFileDateOf then leaves the copy's time
    // alone.
    if (DateOptions != swCActual)
        SetFileDateOf(destination, date);
    // When this fails, the result is false although the complete copy is already in place.
    if (CopyOrMove == swCMove && !QFile::remove(source))
        return Fail(QStringLiteral("Cannot delete ") + source);
    return true;
}
