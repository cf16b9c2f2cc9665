#pragma once
// Copies or moves one file in 4,096-byte blocks: appending to or replacing a file of the
// same name (keeping it as ".BAK" when asked), giving the copy a chosen date, checking the
// free space first, making missing folders, and reporting progress and problems. A move
// deletes its source only once every byte is written and the copy closed; a copy that
// fails leaves no partial file behind.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

enum TCopyOrMove { swCCopy, swCMove };
enum TOverOrAppend { swCAppend, swCOver };
enum TOverDialogs { swCNone, swCDialogs };
enum TProgressOrSilent { swCSilent, swCProgress };
enum TRequestOrSilent { swCSilented, swCRequest };
enum TBackupOrThrow { swCThrow, swCBackup };
enum TSetFileDate { swCActual, swCSource, swCDest };

class TCopyFile {
public:
    TCopyOrMove CopyOrMove = swCCopy;
    TOverOrAppend OverOrAppend = swCAppend;
    TOverDialogs OverDialogs = swCNone; // kept; the copy asks nothing
    TProgressOrSilent ProgressOrSilent = swCSilent;
    TRequestOrSilent RequestOrSilent = swCSilented;
    TBackupOrThrow BackupOrThrow = swCBackup;
    TSetFileDate DateOptions = swCActual;
    QString Source;
    QString Destination;

    std::function<void()> OnCopy;                 // before every block
    std::function<void(int)> OnProgress;          // percent
    std::function<void(const QString&)> OnDialog; // in place of the message box

    // Bytes free for writing in the folder; QStorageInfo's figure unless replaced (tests).
    static std::function<std::int64_t(const QString& folder)> FreeSpaceOf;

    // Copies or moves Source to Destination. False when nothing was done (no source, too
    // little space, no folder) or the copy failed; why is in LastError.
    bool Execute();
    QString LastError() const { return FLastError; }
    // Whether the last failure was already told to the user (or to OnDialog).
    bool Reported() const { return FReported; }

    static bool FileCanOpen(const QString& name);
    // 0 when the file cannot be opened.
    static std::int64_t FileSizeOf(const QString& name);
    // Renames an existing file to the same name with the extension ".BAK".
    static bool BackupFile(const QString& name);
    // When from exists: to is kept as its ".BAK" (backup) or deleted, then from becomes to.
    static bool ReplaceByRename(const QString& from, const QString& to, bool backup);
    // Makes the folder with every missing level; whether it exists afterwards.
    static bool MakeFolder(const QString& path);

protected:
    // Writes a block; the bytes written (fewer on a full disk).
    virtual std::int64_t WriteBlock(class QFile& file, const char* data, std::int64_t size);

private:
    void Report(const QString& message);
    bool Fail(const QString& error);
    void Progress(int percent);

    QString FLastError;
    bool FReported = false;
};

// The file's last-write time; invalid when the file cannot be read.
QDateTime GetFileDateOf(const QString& name);
// Gives the file that last-write time when it can be opened.
void SetFileDateOf(const QString& name, const QDateTime& date);
