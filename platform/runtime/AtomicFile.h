#pragma once
// Files written whole or not at all: the data goes to a temporary file beside the
// target, is flushed to the disk, and only then replaces the target by a rename. A
// failure anywhere leaves the old file as it was.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <functional>

class TAtomicFile {
public:
    explicit TAtomicFile(const QString& path);
    ~TAtomicFile(); // abandons the write unless Commit succeeded

    bool Open();
    bool Write(const QByteArray& data);
    bool Write(const char* data, qint64 size);
    // Flushes, syncs and renames over the target. False when any step failed.
    bool Commit();
    QString ErrorString() const { return FError; }

private:
    QSaveFile FFile;
    QString FPath;
    QString FError;
    bool FFailed = false;
};

// Writes the whole file atomically; false (and the old file untouched) on failure.
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Keeps a damaged file beside itself as "<path>.damaged", or "<path>.damaged.1", ".2"...
// when earlier copies are there, so that none of them is written over. Move takes the file
// away from its name; Copy leaves it there. The name it is kept under, or empty when it
// could not be kept.
enum class TKeepDamaged { Move, Copy };
QString KeepDamagedFile(const QString& path, TKeepDamaged how);

// Tests: when the hook answers true for a path, the write to it fails before the rename,
// as a full disk would make it.
void SetAtomicFileFault(std::function<bool(const QString& path)> fault);
