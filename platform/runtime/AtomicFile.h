#pragma once
// Files written whole or not at all: the data goes to a temporary file beside the
// target (one without a name where the file system allows it, so that a crash leaves
// nothing behind) and only then replaces the target by a rename. A failure anywhere leaves
// the old file as it was. An existing target's permissions pass to its replacement.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

class TAtomicFile {
public:
    enum TSync {
        // Flushed to the disk before the rename: settings and documents, which survive a
        // power failure whole.
        Durable,
        // Renamed without waiting for the disk, which writes it back in its own time: a
        // bulk file rebuilt from its sources (a disc image of hundreds of megabytes), which
        // image tools leave to the system the same way. Readers, failures and cancels still
        // meet the whole file or the old one.
        WriteBack,
    };
    explicit TAtomicFile(const QString& path, TSync sync = Durable);
    ~TAtomicFile(); // abandons the write unless Commit succeeded
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open();
    bool Write(const QByteArray& data);
    bool Write(const char* data, qint64 size);
    // Syncs (Durable) and renames over the target. False when any step failed.
    bool Commit();
    QString ErrorString() const { return FError; }

private:
    bool Fail(int error);
    void Abandon();

    QString FPath;
    TSync FSync;
    int FFile = -1;
    QByteArray FTempName; // the named temporary file; empty while it has no name
    QString FError;
    bool FFailed = false;
};

// The same for a file that another writer fills by its name (an encoder writing its
// output): it writes under a temporary name beside the target, which takes the target's
// place only at Commit. Anything else removes it and leaves the target as it was.
class TSideFile {
public:
    explicit TSideFile(const QString& path);
    ~TSideFile(); // removes the temporary file unless Commit succeeded
    TSideFile(const TSideFile&) = delete;
    TSideFile& operator=(const TSideFile&) = delete;

    // Chooses the temporary name and makes the file there, empty, or leaves it to a writer
    // that makes the file itself.
    bool Open(bool create = true);
    // The name to write to; empty before Open.
    QString TempPath() const { return QFile::decodeName(FTempName); }
    // Gives the temporary file an existing target's permissions and renames it over the
    // target. False when that failed.
    bool Commit();
    QString ErrorString() const { return FError; }

private:
    QString FPath;
    QByteArray FTempName;
    QString FError;
};

// What became of a file a writer could not write whole (its side file gone): the text to
// show, naming it, and saying whether a file of that name was kept as it was.
QString NotWrittenText(const QString& path);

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
