/*
 * Walks folders on a worker thread and reports matching entries to a scanner object; a context
 * scan also reports where a text occurs in the files. Start hands the thread a copy of the
 * settings, so later changes do not reach a running scan. Thread and scanner share a TScanLink
 * whose Owner is cleared when the scanner goes, and the reports made during a scan pass through
 * WithOwner, which checks it. At the end ThreadDone takes over the error and the totals, after
 * which Start works again.
 */
#include "mainwindow/FileScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int MaxStars = 30;
constexpr int MinBufferKb = 1, MaxBufferKb = 8192;
constexpr int faReadOnlyBit = 1, faHiddenBit = 2, faSysFileBit = 4, faVolumeIDBit = 8, faDirectoryBit = 16,
              faArchiveBit = 32;

QString JoinPath(const QString& folder, const QString& name) {
    // An empty folder stands for the current one, as in ScanDir; adding a slash here would turn
    // the name into one in the root.
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::uint8_t Upper(std::uint8_t c) {
    // Changes ASCII letters alone. Bytes of 128 and up, such as those of accented letters in
    // UTF-8, pass unchanged, so a search that ignores case does so just for a to z.
    return c >= 'a' && c <= 'z' ? std::uint8_t(c - 'a' + 'A') : c;
}

// "\040" and the like in /proc/self/mounts stand for the byte of that octal value.
QString Unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash. For "a\040b" the value is octal 40, a
        // space, and i += 3 with the loop's ++i steps past the digits; anything that is not octal
        // is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// Whether the block device (or the disk it is a partition of) is removable.
bool RemovableDevice(const QString& device) {
    // Resolves links such as those in /dev/mapper to the kernel's own device name, under which
    // /sys/class/block lists it.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    QString block = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
    // A partition's sysfs folder lies inside its disk's and has no "removable" file of its own, so
    // the second round looks one level up, as from sdb/sdb1 to sdb.
    for (int level = 0; level < 2 && !block.isEmpty(); ++level) {
        QFile f(block + "/removable");
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        block = QFileInfo(block).absolutePath();
    }
    return false;
}

std::vector<TMount> SystemMounts() {
    std::vector<TMount> mounts;
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The first three fields are the device, the mount path and the file system type. The
        // empty piece after the last newline has fewer and is skipped here.
        if (fields.size() < 3)
            continue;
        TMount m{Unescape(fields[1]), QString::fromLatin1(fields[2]), Unescape(fields[0]), false};
        m.Removable = m.Device.startsWith("/dev/") && RemovableDevice(m.Device);
        mounts.push_back(m);
    }
    return mounts;
}

// The mount holding the path: the longest mount path it lies in.
const TMount* MountOf(const QString& path, const std::vector<TMount>& mounts) {
    const QString full = QFileInfo(path).absoluteFilePath();
    const TMount* best = nullptr;
    for (const TMount& m : mounts) {
        // The added slash keeps /mnt/data2 from counting as inside /mnt/data; the root already
        // ends in one. With >= below, the later of two mounts on one path wins, as it covers the
        // earlier.
        const bool inside = full == m.Path || full.startsWith(m.Path.endsWith('/') ? m.Path : m.Path + '/');
        if (inside && (!best || m.Path.size() >= best->Path.size()))
            best = &m;
    }
    return best;
}

// The mount whose folder the path is, if any.
const TMount* MountAt(const QString& path, const std::vector<TMount>& mounts) {
    const QString full = QFileInfo(path).absoluteFilePath();
    for (const TMount& m : mounts)
        if (m.Path == full)
            return &m;
    return nullptr;
}

} // namespace

int AttributeBits(const TFileAttributes& attributes) {
    // Indexed by the TFileAttribute value, so the order here must follow that enumeration.
    static constexpr int Bits[] = {faReadOnlyBit, faHiddenBit,    faSysFileBit,
                                   faVolumeIDBit, faDirectoryBit, faArchiveBit};
    int bits = 0;
    for (TFileAttribute a : attributes)
        bits |= Bits[a];
    return bits;
}

// Turns the mask into tokens in one pass, with letters in lower case so that Matches can ignore
// case: "a*[0-9]?" becomes the literal a, a star, a set and an any. A bad mask throws with its
// position counted from 1; in a scan thread Execute catches that and it becomes the scan's error.
TMask::TMask(const QString& mask) {
    auto invalid = [&](qsizetype at) {
        throw EScanError(
            QString::asprintf("'%s' is an invalid mask at (%d)", qUtf8Printable(mask), int(at + 1))
                .toStdString());
    };
    int stars = 0;
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = mask[i];
        if (c == '*') {
            // Each star counts towards the limit, even though neighbouring ones become a single
            // token.
            if (++stars > MaxStars)
                invalid(i);
            if (FTokens.empty() || FTokens.back().Kind != TToken::Star)
                FTokens.push_back({TToken::Star, {}, {}, false});
        } else if (c == '?') {
            // After "*" a "?" adds nothing.
            if (FTokens.empty() || FTokens.back().Kind != TToken::Star)
                FTokens.push_back({TToken::Any, {}, {}, false});
        } else if (c == '[') {
            TToken set{TToken::Set, {}, {}, false};
            qsizetype j = i + 1;
            if (j < n && mask[j] == '!') {
                set.Negated = true;
                ++j;
            }
            // A set without members is refused, both "[]" and "[!]".
            if (j < n && mask[j] == ']')
                invalid(j);
            while (j < n && mask[j] != ']') {
                // A dash may stand just between two characters: "[-a]" and "[a-]" are both
                // refused.
                if (mask[j] == '-')
                    invalid(j);
                const QChar low = mask[j].toLower();
                // "[a-cx]" gives the range a to c and then x as a range of one.
                if (j + 2 < n && mask[j + 1] == '-' && mask[j + 2] != ']') {
                    set.Ranges.push_back({low, mask[j + 2].toLower()});
                    j += 3;
                } else {
                    set.Ranges.push_back({low, low});
                    ++j;
                }
            }
            // A set that is never closed is reported at its opening bracket.
            if (j >= n)
                invalid(i);
            FTokens.push_back(set);
            // Leaves i on the closing bracket, which the loop's ++i then passes.
            i = j;
        } else {
            FTokens.push_back({TToken::Literal, c.toLower(), {}, false});
        }
    }
}

bool TMask::Matches(const QString& name) const {
    auto one = [&](const TToken& t, QChar c) {
        c = c.toLower();
        switch (t.Kind) {
        case TToken::Any:
            return true;
        case TToken::Literal:
            return c == t.Char;
        case TToken::Set: {
            const bool in = std::any_of(t.Ranges.begin(), t.Ranges.end(),
                                        [&](const auto& r) { return c >= r.first && c <= r.second; });
            return in != t.Negated;
        }
        default:
            return false;
        }
    };
    // Every token but "*" takes one character: the last "*" is the only one to retry.
    const size_t n = FTokens.size();
    size_t t = 0;
    qsizetype s = 0, starS = 0;
    std::ptrdiff_t starT = -1;
    while (s < name.size()) {
        if (t < n && FTokens[t].Kind == TToken::Star) {
            // The star takes nothing at first; its place and the start of its run are kept for a
            // retry.
            starT = std::ptrdiff_t(t++);
            starS = s;
        } else if (t < n && one(FTokens[t], name[s])) {
            ++t;
            ++s;
        } else if (starT >= 0) {
            // After a mismatch the last star takes one character more and the tokens behind it
            // start again. For "*ab" and "aab" the first try fails at the second a; the star then
            // takes the first a, and "ab" fits the rest.
            t = size_t(starT) + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the mask may be stars alone, which can stand for
    // nothing.
    while (t < n && FTokens[t].Kind == TToken::Star)
        ++t;
    return t == n;
}

// Blank segments are dropped: "*.mp3; ;*.wav" gives two masks. An empty text gives none, and then
// ScanDir reports no entry at all.
std::vector<TMultiMask> ParseMasks(const QString& files) {
    std::vector<TMultiMask> masks;
    for (const QString& segment : files.split(';')) {
        qsizetype from = 0;
        while (from < segment.size() && segment[from] == ' ')
            ++from;
        const QString mask = segment.mid(from).trimmed();
        if (!mask.isEmpty())
            masks.emplace_back(mask);
    }
    return masks;
}

// Goes by the file system type before the device, so that an iso9660 disc on /dev/sr0 is a CD-ROM
// and not a hard disk. False means a system mount such as proc, and leaves drive unset.
bool MountDrive(const TMount& mount, TScanDrive& drive) {
    static const QStringList cdrom{"iso9660", "udf"}, ram{"tmpfs", "ramfs"},
        network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"};
    if (cdrom.contains(mount.Type))
        drive = sdCDROM;
    else if (ram.contains(mount.Type))
        drive = sdRAM;
    else if (network.contains(mount.Type))
        drive = sdNetwork;
    else if (mount.Device.startsWith("/dev/"))
        drive = mount.Removable ? sdFloppy : sdHard;
    else
        return false;
    return true;
}

// The context.

QString TContext::ContextAsString() const {
    if (FText.isEmpty())
        return QStringLiteral("<Empty>");
    QByteArray shown = FText;
    // The cast matters where char is signed: UTF-8 bytes of 128 and up would count as negative and
    // be replaced too. As it is, just spaces and control characters are.
    for (char& c : shown)
        if (std::uint8_t(c) < 33)
            c = FReplaceChar;
    return QString::fromUtf8(shown);
}

// The text is held as UTF-8 bytes, the form in which ScanFile searches for it. During a scan the
// context is locked: this setter and those for case, replacement character and first entry ignore
// the call, while SetBufferSizeKb and Assign throw.
void TContext::SetContextAsString(const QString& value) {
    if (!FLocked)
        FText = value.toUtf8();
}

void TContext::SetCaseSensitive(bool value) {
    if (!FLocked)
        FCaseSensitive = value;
}

void TContext::SetReplaceChar(char value) {
    if (!FLocked && std::uint8_t(value) > ' ')
        FReplaceChar = value;
}

void TContext::SetBufferSizeKb(int value) {
    if (FLocked || value < MinBufferKb || value > MaxBufferKb)
        throw EScanError(
            QString::asprintf("Buffer size must be integer between %d and %d", MinBufferKb, MaxBufferKb)
                .toStdString());
    FBufferSizeKb = value;
}

void TContext::SetFirstEntryOnly(bool value) {
    if (!FLocked)
        FFirstEntryOnly = value;
}

void TContext::Assign(const TContext& source) {
    if (FLocked)
        throw EScanError("Cannot assign a TContext to a TContext");
    // The buffer size and FFirstEntryOnly are not taken over; this object keeps its own.
    FText = source.FText;
    FCaseSensitive = source.FCaseSensitive;
    FReplaceChar = source.FReplaceChar;
}

// The scan threads.

TScanThread::TScanThread(const TScanSettings& settings, std::shared_ptr<TScanLink> link)
    : FSettings(settings), FLink(std::move(link)) {}

void TScanThread::WithOwner(const std::function<void(TBaseScanner&)>& fn) {
    // The owner is tested inside the synchronized call, not before it: the scanner may be
    // destroyed while the worker waits its turn, and then fn is skipped.
    Synchronize([&] {
        if (FLink->Owner)
            fn(*FLink->Owner);
    });
}

void TScanThread::Execute() {
    FError = false;
    // Catches what the scan throws, such as the error of a bad mask, and keeps the message for
    // ThreadDone to pick up.
    try {
        Scan();
    } catch (const std::exception& e) {
        FErrorMessage = QString::fromUtf8(e.what());
        FCurrent = FErrorMessage;
        FError = true;
    }
}

void TScanThread::Scan() {
    FMasks = ParseMasks(FSettings.Files);
    const std::vector<TMount> mounts = TBaseScanner::Mounts ? TBaseScanner::Mounts() : std::vector<TMount>();
    switch (FSettings.ScanStrategy) {
    case ssGlobal:
        ScanAllMounts(mounts);
        break;
    case ssSpecifiedDisk:
        // Walks the whole mount that holds Directory, not just that folder. The mount path as
        // third argument makes ScanDir skip other mounts below it; the empty one of a folder scan
        // lets it go on into those that MountDrive accepts.
        if (const TMount* m = MountOf(FSettings.Directory, mounts))
            ScanDir(m->Path, mounts, m->Path);
        break;
    case ssSpecifiedDir: {
        TScanDrive drive;
        const TMount* m = MountOf(FSettings.Directory, mounts);
        // A folder on a system mount such as proc is not scanned at all, while one on no known
        // mount is.
        if (!m || MountDrive(*m, drive))
            ScanDir(FSettings.Directory, mounts, {});
        break;
    }
    }
    FMasks.clear();
}

void TScanThread::ScanAllMounts(const std::vector<TMount>& mounts) {
    for (const TMount& m : mounts) {
        TScanDrive drive;
        if (Terminated())
            return;
        if (MountDrive(m, drive) && FSettings.ScanDrives.count(drive))
            ScanDir(m.Path, mounts, m.Path);
    }
}

// Reports the entries that pass the attribute and name masks and calls itself for subfolders, so a
// folder is reported before its contents. One that cannot be opened is passed over without an
// error, and the scan goes on.
void TScanThread::ScanDir(const QString& folder, const std::vector<TMount>& mounts, const QString& mount) {
    if (FError)
        return;
    FCurrent = folder;
    SyncProcess();
    const QByteArray encoded = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = opendir(encoded.constData());
    if (!dir)
        return;
    // After Terminate each level leaves its loop this way, so the folders still open are closed on
    // the way out.
    while (!Terminated()) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString path = JoinPath(folder, name);
        const QByteArray encodedPath = QFile::encodeName(path);
        struct stat own {
        }, target{};
        // An entry can disappear between readdir and this call; it is then left out.
        if (lstat(encodedPath.constData(), &own) != 0)
            continue;
        // A link is reported as what it points to, and never entered.
        if (!S_ISLNK(own.st_mode) || stat(encodedPath.constData(), &target) != 0)
            target = own;
        // A link whose target is missing keeps its own data here. It is neither folder nor regular
        // file, so it gets neither of those bits and a size of 0.
        int attributes = 0;
        if (S_ISDIR(target.st_mode))
            attributes |= faDirectoryBit;
        if (S_ISREG(target.st_mode))
            attributes |= faArchiveBit;
        if (!(target.st_mode & S_IWUSR))
            attributes |= faReadOnlyBit;
        if (name.startsWith('.'))
            attributes |= faHiddenBit;
        // An entry must have every bit of the mask: 17 (read-only 1 and directory 16) passes
        // read-only folders alone, and 0 passes everything.
        const int mask = FSettings.AttributeMask;
        if ((attributes & mask) == mask &&
            std::any_of(FMasks.begin(), FMasks.end(),
                        [&](const TMultiMask& m) { return m.Mask.Matches(name); })) {
            FCurrent = folder;
            if (!FError) {
                FEntryAttributes = attributes;
                FEntrySize = S_ISREG(target.st_mode) ? std::int64_t(target.st_size) : 0;
                FEntryTime = QDateTime::fromMSecsSinceEpoch(std::int64_t(target.st_mtim.tv_sec) * 1000 +
                                                            target.st_mtim.tv_nsec / 1000000);
                FileFound(folder, name);
            }
        }
        // own describes the entry itself, so a link to a folder higher up cannot send the walk
        // round in circles.
        if (FSettings.Recursive && S_ISDIR(own.st_mode)) {
            // Another mount below this one: walked on its own by a global or disk scan,
            // and never when it is a system mount (proc, sysfs and the like).
            if (const TMount* m = MountAt(path, mounts)) {
                TScanDrive drive;
                if (!mount.isEmpty() || !MountDrive(*m, drive))
                    continue;
            }
            ScanDir(path, mounts, mount);
            // The nested call left its own folder in FCurrent.
            FCurrent = folder;
        }
    }
    closedir(dir);
}

void TScanThread::FileFound(const QString& folder, const QString& name) {
    WithOwner([&](TBaseScanner& owner) {
        // Without a listener the entry is not counted either, so the totals cover what was handed
        // over.
        if (!owner.OnFileFound)
            return;
        ++FCount;
        FSize += FEntrySize;
        owner.OnFileFound(name, folder, FEntryAttributes, FEntrySize, FEntryTime);
    });
}

void TScanThread::SyncProcess() {
    WithOwner([&](TBaseScanner& owner) {
        if (owner.OnProcess)
            owner.OnProcess(FCount, FSize, FCurrent, FCurrentSize, FCurrentPos);
    });
}

void TContextScanThread::FileFound(const QString& folder, const QString& name) {
    // The file itself is reported first, so its OnFileFound comes before its OnContextFound calls.
    TScanThread::FileFound(folder, name);
    // The test for an empty text also protects ScanFile, which reads its first byte. The archive
    // bit marks a regular file, including one reached through a link.
    if (!FSettings.Context.isEmpty() && (FEntryAttributes & faArchiveBit))
        ScanFile(JoinPath(folder, name));
}

// Reads the file in pieces of the buffer size, jumps with memchr to the places where the text's
// first byte occurs and compares the whole text just there. The second stream on the same file can
// seek back for a text that crosses the end of a piece, while the first keeps its place for the
// next read.
void TContextScanThread::ScanFile(const QString& path) {
    QFile pieces(path), straddle(path);
    if (!pieces.open(QIODevice::ReadOnly) || !straddle.open(QIODevice::ReadOnly))
        return;
    const bool exact = FSettings.CaseSensitive;
    QByteArray text = FSettings.Context;
    if (!exact)
        for (char& c : text)
            c = char(Upper(std::uint8_t(c)));
    const qsizetype length = text.size();
    const std::uint8_t start = std::uint8_t(text[0]);
    // When case is ignored the text is in upper case by now, but the file may hold its first
    // letter in either form. If that byte is no letter, or the search is exact, both forms are
    // equal and one memchr is enough.
    const std::uint8_t startLower =
        exact || start < 'A' || start > 'Z' ? start : std::uint8_t(start - 'A' + 'a');
    auto matches = [&](const char* p) {
        if (exact)
            return std::memcmp(p, text.constData(), size_t(length)) == 0;
        for (qsizetype i = 0; i < length; ++i)
            if (Upper(std::uint8_t(p[i])) != std::uint8_t(text[i]))
                return false;
        return true;
    };
    const std::int64_t size = pieces.size();
    FCurrentSize = size;
    FCurrentPos = 0;
    std::vector<char> buffer(size_t(FSettings.BufferSizeKb) * 1024);
    std::int64_t position = 0;
    bool ended = false;
    while (position < size && !ended && !Terminated()) {
        const std::int64_t got = pieces.read(buffer.data(), std::int64_t(buffer.size()));
        // A read error, or a file that has become shorter since its size was taken, ends the
        // search here instead of repeating for ever.
        if (got <= 0)
            break;
        const char* piece = buffer.data();
        const char* end = piece + got;
        // The next place of each form of the first byte (the end when there is none).
        auto next = [&](const char* from, std::uint8_t byte) {
            const void* p = std::memchr(from, byte, size_t(end - from));
            return p ? static_cast<const char*>(p) : end;
        };
        const char* nextUpper = next(piece, start);
        const char* nextLower = startLower == start ? end : next(piece, startLower);
        for (std::int64_t k = 0; k < got && !ended && !Terminated(); ++k) {
            // Each form is looked for again once k has passed its last known place; until then
            // that place still holds, so the piece is not rescanned for every candidate.
            if (nextUpper < piece + k)
                nextUpper = next(piece + k, start);
            if (nextLower < piece + k)
                nextLower = next(piece + k, startLower);
            const char* at = std::min(nextUpper, nextLower);
            if (at == end)
                break;
            // Jumps to the candidate; ++k then goes on one byte later, so overlapping places
            // count: "aa" is found in "aaaa" at 0, 1 and 2.
            k = at - piece;
            const std::int64_t offset = position + k;
            bool hit;
            // With a piece of 1,024 bytes and a text of 5, a candidate at 1,019 still fits (1,019
            // + 5 = 1,024), while one at 1,020 runs past it.
            if (k + length <= got) {
                hit = matches(at);
            } else {
                // The text runs past the piece: read it through the second stream.
                straddle.seek(offset);
                const QByteArray tail = straddle.read(length);
                // Near the end of the file the read comes back short, which is no hit.
                hit = tail.size() == length && matches(tail.constData());
            }
            if (hit) {
                FCurrentPos = offset;
                WithOwner([&](TBaseScanner& owner) {
                    // The cast holds because this kind of thread is made by
                    // TContextScanner::CreateScanThread.
                    auto& scanner = static_cast<TContextScanner&>(owner);
                    if (scanner.OnContextFound)
                        scanner.OnContextFound(path, size, offset);
                });
                // Ends the search of this file alone; the walk goes on to the next one.
                ended = FSettings.FirstEntryOnly;
            }
        }
        position += got;
        FCurrentPos = position;
        SyncProcess();
    }
}

// The scanners.

std::function<std::vector<TMount>()> TBaseScanner::Mounts = SystemMounts;

// Ties the callbacks to this object's own methods until a user assigns others. The lambdas and the
// link keep its address, so the scanner must stay where it was made.
TBaseScanner::TBaseScanner() : FLink(std::make_shared<TScanLink>()) {
    FLink->Owner = this;
    OnProcess = [this](std::int64_t count, std::int64_t size, const QString& current,
                       std::int64_t currentSize,
                       std::int64_t currentPos) { DoProcess(count, size, current, currentSize, currentPos); };
    OnFileFound = [this](const QString& name, const QString& path, int attr, std::int64_t size,
                         const QDateTime& time) { DoFileFound(name, path, attr, size, time); };
}

TBaseScanner::~TBaseScanner() {
    // The thread reports to nobody from now on; it frees itself when it ends.
    FLink->Owner = nullptr;
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
    }
}

TScanSettings TBaseScanner::Settings() const {
    TScanSettings s;
    s.Directory = Directory;
    s.Files = Files;
    s.ScanStrategy = ScanStrategy;
    s.ScanDrives = ScanDrives;
    s.AttributeMask = AttributeMask();
    s.Recursive = Recursive;
    return s;
}

TScanThread* TBaseScanner::CreateScanThread(std::shared_ptr<TScanLink> link) {
    return new TScanThread(Settings(), std::move(link));
}

void TBaseScanner::Start() {
    // One scan at a time: a call during a scan does nothing, and ThreadDone clears FThread.
    if (FThread)
        return;
    FScanFailed = false;
    FScanError.clear();
    FThread = CreateScanThread(FLink);
    // Everything is set before the thread starts, since it may finish at any moment after that.
    FThread->FreeOnTerminate = true;
    // The handler holds the link and not the scanner, so it can find out that the scanner has
    // gone.
    std::shared_ptr<TScanLink> link = FLink;
    FThread->OnTerminate = [link](TThread* thread) {
        if (link->Owner)
            link->Owner->ThreadDone(static_cast<TScanThread*>(thread));
    };
    FThread->SetPriority(Priority);
    FThread->Start();
}

// Asks without waiting. The thread checks between entries and between candidate places in a file,
// and FThread stays set until ThreadDone, so an immediate Start does nothing.
void TBaseScanner::Stop() {
    if (FThread)
        FThread->Terminate();
}

void TBaseScanner::ThreadDone(TScanThread* thread) {
    // Cleared before OnProcessDone is called, so that its handler can start the next scan.
    FThread = nullptr;
    FScanFailed = thread->Failed();
    FScanError = thread->ErrorMessage();
    if (OnProcessDone)
        OnProcessDone(thread->Count(), thread->Size());
}

TContextScanner::TContextScanner() {
    OnContextFound = [this](const QString& file, std::int64_t size, std::int64_t pos) {
        DoContextFound(file, size, pos);
    };
}

TScanThread* TContextScanner::CreateScanThread(std::shared_ptr<TScanLink> link) {
    TScanSettings s = Settings();
    s.Context = Context.Text();
    s.CaseSensitive = Context.CaseSensitive();
    s.BufferSizeKb = Context.BufferSizeKb();
    s.FirstEntryOnly = Context.FirstEntryOnly();
    // The thread works from the copies above; the lock keeps the context unchanged until
    // ThreadDone releases it.
    Context.SetLocked(true);
    return new TContextScanThread(s, std::move(link));
}

void TContextScanner::ThreadDone(TScanThread* thread) {
    // Unlocked before the base method calls OnProcessDone, whose handler may then change the
    // context or start again.
    Context.SetLocked(false);
    TBaseScanner::ThreadDone(thread);
}
