#pragma once
// The file scanner: walks one folder, the mount holding a folder, or every mount of chosen
// kinds in a worker thread, reports every entry whose name matches one of a list of masks
// and that has the chosen attributes, and (TContextScanner) searches the contents of each
// such file for a byte string, reporting every place it occurs. Events run in the GUI
// thread; the worker waits while a handler runs.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/runtime/Threads.h"

enum TScanStrategy { ssGlobal, ssSpecifiedDisk, ssSpecifiedDir };
enum TScanDrive { sdHard, sdCDROM, sdRAM, sdNetwork, sdFloppy };
using TScanDrives = std::set<TScanDrive>;
enum TFileAttribute { faReadOnly, faHidden, faSysFile, faVolumeID, faDirectory, faArchive };
using TFileAttributes = std::set<TFileAttribute>;

// The attribute bits of an entry: read-only 1, hidden 2, system 4, volume 8, folder 16,
// archive 32.
int AttributeBits(const TFileAttributes& attributes);

// A mask that cannot be compiled, or a context setting out of range.
class EScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One compiled file mask: "*", "?", "[set]" with ranges and "!", any other character
// itself; letters match without regard to case. Raises EScanError "'%s' is an invalid
// mask at (%d)" for more than 30 "*", a set without "]", an empty set, or a range without
// its first character.
class TMask {
public:
    explicit TMask(const QString& mask);
    bool Matches(const QString& name) const;

private:
    struct TToken {
        enum TKind { Literal, Any, Star, Set } Kind;
        QChar Char;                                  // Literal, lower case
        std::vector<std::pair<QChar, QChar>> Ranges; // Set, lower case
        bool Negated = false;                        // Set
    };
    bool MatchFrom(size_t token, const QString& name, qsizetype at) const;
    std::vector<TToken> FTokens;
};

// One mask of the list a scan matches names against.
class TMultiMask {
public:
    explicit TMultiMask(const QString& mask) : Mask(mask) {}
    TMask Mask;
};

// Splits "*.mp3; *.wav" at ";": blanks at a segment's start dropped, at its end trimmed;
// empty segments give no mask.
std::vector<TMultiMask> ParseMasks(const QString& files);

// A mount of the system and the kind of drive it counts as.
struct TMount {
    QString Path;
    QString Type;   // the file system type
    QString Device; // the mounted source
    bool Removable = false;
};
// The drive kind of a mount; false for mounts never walked (proc, sysfs and the like).
bool MountDrive(const TMount& mount, TScanDrive& drive);

// The search text of a context scan and its options. Its setters refuse changes while a
// scan uses it (Locked).
class TContext {
public:
    // "<Empty>" for no text; else the text with every byte below 33 as ReplaceChar.
    QString ContextAsString() const;
    void SetContextAsString(const QString& value);
    QByteArray Text() const { return FText; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    char ReplaceChar() const { return FReplaceChar; }
    void SetReplaceChar(char value);
    int BufferSizeKb() const { return FBufferSizeKb; }
    // Raises "Buffer size must be integer between 1 and 8192" out of range or while Locked.
    void SetBufferSizeKb(int value);
    bool FirstEntryOnly() const { return FFirstEntryOnly; }
    void SetFirstEntryOnly(bool value);
    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }
    // The text, CaseSensitive and ReplaceChar of another context; raises while Locked.
    void Assign(const TContext& source);

private:
    QByteArray FText;
    bool FCaseSensitive = false;
    char FReplaceChar = ' ';
    int FBufferSizeKb = 64;
    bool FFirstEntryOnly = false;
    bool FLocked = false;
};

class TBaseScanner;

// What a scan thread reports to: cleared when its scanner goes, so a thread that outlives
// its scanner reports to nobody.
struct TScanLink {
    TBaseScanner* Owner = nullptr;
};

// The settings a scan runs with, copied when it starts.
struct TScanSettings {
    QString Directory;
    QString Files;
    TScanStrategy ScanStrategy = ssGlobal;
    TScanDrives ScanDrives;
    int AttributeMask = 0;
    bool Recursive = true;
    QByteArray Context; // empty: no text search
    bool CaseSensitive = false;
    int BufferSizeKb = 64;
    bool FirstEntryOnly = false;
};

class TScanThread : public TThread {
public:
    TScanThread(const TScanSettings& settings, std::shared_ptr<TScanLink> link);

    // Read after the thread has ended.
    bool Failed() const { return FError; }
    QString ErrorMessage() const { return FErrorMessage; }
    std::int64_t Count() const { return FCount; }
    std::int64_t Size() const { return FSize; }

protected:
    void Execute() override;
    virtual void FileFound(const QString& folder, const QString& name);
    void SyncProcess();
    // Runs fn on the scanner in the GUI thread while it exists.
    void WithOwner(const std::function<void(TBaseScanner&)>& fn);

    TScanSettings FSettings;
    // The entry being reported.
    int FEntryAttributes = 0;
    std::int64_t FEntrySize = 0;
    QDateTime FEntryTime;
    std::int64_t FCurrentSize = 0; // the file being (or last) searched
    std::int64_t FCurrentPos = 0;

private:
    void Scan();
    void ScanAllMounts(const std::vector<TMount>& mounts);
    void ScanDir(const QString& folder, const std::vector<TMount>& mounts, const QString& mount);

    std::shared_ptr<TScanLink> FLink;
    std::vector<TMultiMask> FMasks;
    QString FCurrent;
    bool FError = false;
    QString FErrorMessage;
    std::int64_t FCount = 0;
    std::int64_t FSize = 0;
};

class TContextScanThread : public TScanThread {
public:
    using TScanThread::TScanThread;

protected:
    void FileFound(const QString& folder, const QString& name) override;

private:
    void ScanFile(const QString& path);
};

class TBaseScanner {
public:
    TBaseScanner();
    // Stops a running scan and waits for it; its events no longer arrive.
    virtual ~TBaseScanner();
    TBaseScanner(const TBaseScanner&) = delete;
    TBaseScanner& operator=(const TBaseScanner&) = delete;

    QString Directory = QStringLiteral("/");
    QString Files = QStringLiteral("*");
    TScanStrategy ScanStrategy = ssGlobal;
    TScanDrives ScanDrives{sdHard, sdCDROM, sdRAM, sdNetwork};
    TFileAttributes Attributes{faArchive};
    bool Recursive = true;
    TThreadPriority Priority = tpTimeCritical;

    std::function<void(std::int64_t ACount, std::int64_t ASize, const QString& ACurrent,
                       std::int64_t ACurrentSize, std::int64_t ACurrentPos)>
        OnProcess;
    std::function<void(std::int64_t ACount, std::int64_t ASize)> OnProcessDone;
    std::function<void(const QString& AName, const QString& APath, int AAttr, std::int64_t ASize,
                       const QDateTime& ADateTime)>
        OnFileFound;

    // The mounts of the system; /proc/self/mounts unless replaced (tests).
    static std::function<std::vector<TMount>()> Mounts;

    virtual void Start();
    // Asks a running scan to end and returns at once.
    virtual void Stop();
    bool Busy() const { return FThread != nullptr; }
    int AttributeMask() const { return AttributeBits(Attributes); }
    // Whether the last scan ended in an error, and its message (read in OnProcessDone).
    bool ScanFailed() const { return FScanFailed; }
    QString ScanError() const { return FScanError; }

protected:
    virtual void DoProcess(std::int64_t, std::int64_t, const QString&, std::int64_t, std::int64_t) {}
    virtual void DoFileFound(const QString&, const QString&, int, std::int64_t, const QDateTime&) {}
    virtual TScanThread* CreateScanThread(std::shared_ptr<TScanLink> link);
    TScanSettings Settings() const;
    virtual void ThreadDone(TScanThread* thread);

private:
    std::shared_ptr<TScanLink> FLink;
    TScanThread* FThread = nullptr;
    bool FScanFailed = false;
    QString FScanError;

    friend class TScanThread;
};

class TContextScanner : public TBaseScanner {
public:
    TContextScanner();

    TContext Context;
    void SetContext(const TContext& value) { Context.Assign(value); }
    std::function<void(const QString& AFileName, std::int64_t ASize, std::int64_t APos)> OnContextFound;

protected:
    virtual void DoContextFound(const QString&, std::int64_t, std::int64_t) {}
    TScanThread* CreateScanThread(std::shared_ptr<TScanLink> link) override;
    void ThreadDone(TScanThread* thread) override;
};
