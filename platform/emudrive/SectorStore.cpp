/*
 * Keeps an emulated disc in one file: a version line, two state slots, then a fixed-size record
 * per sector, placed by address. An owner first takes a separate lock file; an opened disc file
 * also gets a shared lock. ReadState picks the newer intact slot and must run before WriteState on
 * an existing file, as WriteState overwrites the other slot. Write gathers consecutive sectors in
 * FPending until Flush, and reads flush first. Writing makes the shared lock exclusive until
 * WriteState or Erase, which keeps new readers out meanwhile.
 */
#include "platform/emudrive/SectorStore.h"

#include "platform/emudrive/Sense.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flags in byte 12 of a record's sub-channel part, at 2352 + 12 = 2364. Holes in the file read as
// zeros, so a sector never written lacks Recorded.
constexpr std::uint8_t Recorded = 0x01, StoredQ = 0x02;
constexpr char Signature[] = "TARNWICK EMULATED DISC ";
// A slot: generation (8 bytes, little-endian), payload length (4), SHA-1 of those twelve
// bytes and the payload (20), then the payload.
constexpr int SlotHeader = 32;

// FirstLba lands on StateSize and FirstLba + 2 two records later. A lower address would point into
// the state area, so Read and Write refuse it.
off_t OffsetOf(std::int32_t lba) {
    return TSectorStore::StateSize + (off_t(lba) - TSectorStore::FirstLba) * TSectorStore::RecordSize;
}

off_t SlotOffset(int slot) {
    return TSectorStore::HeaderSize + off_t(slot) * TSectorStore::SlotSize;
}

QString SystemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

bool WriteAt(int fd, const QByteArray& bytes, off_t offset) {
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
}

QByteArray HeaderPage(int version) {
    QByteArray page = Signature + QByteArray::number(version) + '\n';
    page.append(QByteArray(TSectorStore::HeaderSize - page.size(), 0));
    return page;
}

QByteArray SlotDigest(const QByteArray& head, const QByteArray& payload) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(head);
    hash.addData(payload);
    return hash.result();
}

// The payload must fit in SlotSize - 32 bytes, which WriteState checks. Generation 258 is stored
// as 2, 1 and six zeros; the padding wipes whatever longer payload stood there.
QByteArray SlotBytes(std::uint64_t generation, const QByteArray& payload) {
    QByteArray head(12, 0);
    for (int i = 0; i < 8; ++i)
        head[i] = char(generation >> (8 * i));
    for (int i = 0; i < 4; ++i)
        head[8 + i] = char(std::uint32_t(payload.size()) >> (8 * i));
    QByteArray slot = head + SlotDigest(head, payload) + payload;
    slot.append(QByteArray(TSectorStore::SlotSize - slot.size(), 0));
    return slot;
}

// The payload of an intact slot, with its generation; false for a torn or empty one.
bool ParseSlot(const QByteArray& slot, std::uint64_t& generation, QByteArray& payload) {
    if (slot.size() < SlotHeader)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(slot.constData());
    generation = 0;
    std::uint32_t length = 0;
    for (int i = 0; i < 8; ++i)
        generation |= std::uint64_t(p[i]) << (8 * i);
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(p[8 + i]) << (8 * i);
    if (length > std::uint32_t(slot.size() - SlotHeader))
        return false;
    payload = slot.mid(SlotHeader, qsizetype(length));
    // The digest covers the generation too, so a slot half overwritten by a newer save fails here.
    // Generation 0 is refused, as the first save carries 1.
    return generation > 0 && SlotDigest(slot.left(12), payload) == slot.mid(12, 20);
}

QByteArray ReadAt(int fd, qsizetype size, off_t offset) {
    QByteArray bytes(size, 0);
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), offset);
    bytes.truncate(n > 0 ? n : 0);
    return bytes;
}

} // namespace

TSectorStore::~TSectorStore() {
    try {
        Flush();
    } catch (const ECheckCondition&) {
        // Nobody is left to tell: the sectors are lost as with a drive switched off.
    }
    if (FFd >= 0)
        ::close(FFd);
    if (FOwnerFd >= 0) {
        // Removed while still held, so that the next owner never locks a file on its way out.
        ::unlink(QFile::encodeName(FPath + ".lock").constData());
        ::close(FOwnerFd);
    }
}

// Ownership is a flock on a file beside the disc, so it can be had before the disc file exists. It
// lasts while FOwnerFd stays open.
bool TSectorStore::TakeOwnership(QString* error, TRefusal* refusal) {
    const QByteArray lockName = QFile::encodeName(FPath + ".lock");
    auto refuse = [&](TRefusal why, const QString& text) {
        if (refusal)
            *refusal = why;
        if (error)
            *error = text;
        return false;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return refuse(TRefusal::Failed,
                          QString("cannot lock disc file %1: %2").arg(FPath, SystemError()));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // errno is read at once, since ReadAt and close may change it.
            const bool held = errno == EWOULDBLOCK;
            const QString reason = SystemError();
            const QByteArray holder = ReadAt(fd, 32, 0).trimmed();
            ::close(fd);
            if (!held)
                return refuse(TRefusal::Failed, QString("cannot lock disc file %1: %2").arg(FPath, reason));
            return refuse(TRefusal::Busy,
                          QString("%1 is in use by another program%2")
                              .arg(FPath, holder.isEmpty()
                                              ? QString()
                                              : QString(" (process %1)").arg(holder.constData())));
        }
        // Between open and flock the former owner may have unlinked the file, leaving this lock on
        // an inode no newcomer would meet. It counts only if the name still leads to the same
        // device and inode.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(lockName.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            const QByteArray pid = QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) != 0 || !WriteAt(fd, pid, 0)) {
                // The lock holds without the note of who holds it.
            }
            FOwnerFd = fd;
            return true;
        }
        ::close(fd); // its holder removed it on the way out: lock the one now in its place
    }
    return refuse(TRefusal::Failed, QString("cannot lock disc file %1").arg(FPath));
}

// An owner may get true with no file open: a missing or empty file is a new disc, and WriteState
// creates it.
bool TSectorStore::Open(const QString& path, TAccess access, QString* error, TRefusal* refusal) {
    FPath = path;
    FAccess = access;
    if (refusal)
        *refusal = TRefusal::None;
    auto refuse = [&](TRefusal why, const QString& text) {
        if (refusal)
            *refusal = why;
        if (error)
            *error = text;
        return false;
    };
    if (access == TAccess::Owner && !TakeOwnership(error, refusal))
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT && access == TAccess::Owner)
            return true; // a new disc, made by its first save
        return refuse(TRefusal::Failed, QString("cannot open disc file %1: %2").arg(path, SystemError()));
    }
    if (!S_ISREG(st.st_mode))
        return refuse(TRefusal::NotOurs,
                      QString("%1 is not a regular file, so it cannot hold a disc").arg(path));
    if (st.st_size == 0 && access == TAccess::Owner)
        return true;
    const int fd = ::open(name.constData(), (access == TAccess::Owner ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return refuse(TRefusal::Failed, QString("cannot open disc file %1: %2").arg(path, SystemError()));
    const QByteArray head = ReadAt(fd, 64, 0);
    const int eol = head.indexOf('\n');
    bool numbered = false;
    // In "TARNWICK EMULATED DISC 1" the signature takes 23 characters and the newline is at index
    // 24, so one digit is parsed.
    const int version =
        eol < 0 ? 0 : head.mid(sizeof Signature - 1, eol - int(sizeof Signature - 1)).toInt(&numbered);
    if (!head.startsWith(Signature) || !numbered || version < 1) {
        ::close(fd);
        return refuse(TRefusal::NotOurs, QString("%1 is not an emulated disc file (it does not begin with "
                                                 "\"TARNWICK EMULATED DISC\"); it was left as it is")
                                             .arg(path));
    }
    if (version > Version) {
        ::close(fd);
        return refuse(
            TRefusal::NotOurs,
            QString("%1 is an emulated disc file of a newer format (version %2); it was left as it is")
                .arg(path)
                .arg(version));
    }
    // The owner too holds just a shared lock here, so readers and an idle owner coexist; this
    // fails while a writer holds the exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return refuse(TRefusal::Busy, QString("%1 is being written by another program").arg(path));
    }
    FFd = fd;
    FLegacy = version == 1;
    return true;
}

QByteArray TSectorStore::ReadState(QString* why) {
    auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return QByteArray();
    };
    if (FFd < 0)
        return fail("no state was written");
    if (FLegacy) {
        // Version 1: the first line, then the state up to the first zero byte.
        QByteArray page = ReadAt(FFd, StateSize, 0);
        page.truncate(page.indexOf('\0') < 0 ? page.size() : page.indexOf('\0'));
        return page.mid(page.indexOf('\n') + 1);
    }
    QByteArray newest;
    std::uint64_t newestGeneration = 0;
    for (int slot = 0; slot < 2; ++slot) {
        std::uint64_t generation;
        QByteArray payload;
        // With generation 7 in slot 0 and 8 in slot 1, slot 1 wins; if 8 is torn, 7 is returned.
        // FSlot and FGeneration remember the winner for the next save.
        if (ParseSlot(ReadAt(FFd, SlotSize, SlotOffset(slot)), generation, payload) &&
            generation > newestGeneration) {
            newest = payload;
            newestGeneration = generation;
            FSlot = slot;
            FGeneration = generation;
        }
    }
    if (!newestGeneration)
        return fail("neither state slot is intact");
    return newest;
}

bool TSectorStore::Holds(std::int32_t lba) const {
    Flush();
    struct stat st {};
    return FFd >= 0 && ::fstat(FFd, &st) == 0 && st.st_size >= OffsetOf(lba);
}

bool TSectorStore::Read(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub, bool* storedQ) const {
    if (lba < FirstLba || FFd < 0)
        return false;
    Flush();
    std::uint8_t record[RecordSize];
    // A read past the end comes back short and a gap lacks the Recorded flag; both mean there is
    // no sector here.
    if (::pread(FFd, record, RecordSize, OffsetOf(lba)) != RecordSize || !(record[2352 + 12] & Recorded))
        return false;
    if (main)
        std::memcpy(main, record, 2352);
    if (storedQ)
        *storedQ = record[2352 + 12] & StoredQ;
    if (sub) {
        std::memcpy(sub, record + 2352, 16);
        // This byte held the store's own flags, which are not sub-channel data.
        sub[12] = 0;
    }
    return true;
}

// The exclusive lock is taken once and kept over many sectors. It needs an open file, so a new
// disc takes no sectors before its first WriteState.
void TSectorStore::LockForWriting() {
    if (FAccess != TAccess::Owner || FFd < 0)
        Fail(3, 0x0C, 0x00);
    if (FExclusive)
        return;
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        // A refused conversion may have let go of the shared lock too.
        ::flock(FFd, LOCK_SH | LOCK_NB);
        Fail(2, 0x04, 0x07); // a reader has the disc: not ready, operation in progress
    }
    FExclusive = true;
}

void TSectorStore::Write(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub) {
    if (lba < FirstLba)
        Fail(5, 0x21, 0x00);
    LockForWriting();
    const std::size_t pending = FPending.size() / RecordSize;
    // One pwrite covers one unbroken run: with 3 sectors pending from 100, sector 103 joins them,
    // while 104, or 100 again, flushes them first.
    if (pending == MaxPending || (pending > 0 && lba != FPendingLba + std::int32_t(pending)))
        Flush();
    if (FPending.empty())
        FPendingLba = lba;
    const std::size_t at = FPending.size();
    FPending.resize(at + RecordSize);
    std::uint8_t* record = FPending.data() + at;
    std::memcpy(record, main, 2352);
    if (sub)
        std::memcpy(record + 2352, sub, 16);
    else
        std::memset(record + 2352, 0, 16);
    // Set after the copy, since it replaces byte 12 of the caller's sub-channel.
    record[2352 + 12] = Recorded | (sub ? StoredQ : 0);
}

void TSectorStore::Flush() const {
    if (FPending.empty())
        return;
    const bool written =
        ::pwrite(FFd, FPending.data(), FPending.size(), OffsetOf(FPendingLba)) == ssize_t(FPending.size());
    // Dropped even when the write failed, so the error is reported once and later calls do not
    // repeat it.
    FPending.clear();
    if (!written)
        Fail(3, 0x0C, 0x00);
}

// Builds the file under a side name and moves it into place complete, so that nobody opens a
// half-made disc by its real name. The descriptor follows the file through the rename and becomes
// FFd.
void TSectorStore::Create(const QByteArray& state) {
    const QString side = FPath + ".new";
    const QByteArray sideName = QFile::encodeName(side), name = QFile::encodeName(FPath);
    const int fd = ::open(sideName.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(3, 0x0C, 0x00);
    struct stat st {};
    const bool written = WriteAt(fd, HeaderPage(Version), 0) &&
                         WriteAt(fd, SlotBytes(1, state), SlotOffset(0)) && ::ftruncate(fd, StateSize) == 0 &&
                         ::fdatasync(fd) == 0;
    // Into place only where nothing but an empty file stands.
    bool placed = false;
    // RENAME_NOREPLACE makes the move fail if a file has turned up under the name since this stat.
    if (written && ::stat(name.constData(), &st) == 0)
        placed =
            S_ISREG(st.st_mode) && st.st_size == 0 && ::rename(sideName.constData(), name.constData()) == 0;
    else if (written && errno == ENOENT)
        placed =
            ::renameat2(AT_FDCWD, sideName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0;
    if (!placed || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::unlink(sideName.constData());
        ::close(fd);
        Fail(3, 0x0C, 0x00);
    }
    // Syncing the folder makes the new name itself last through a crash.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(FPath).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    FFd = fd;
    FSlot = 0;
    FGeneration = 1;
}

// Saves alternate: with the newest state in slot 0 the next goes to 1 - 0 = 1, then to 1 - 1 = 0,
// so a save cut short spoils the older copy and not the newest.
void TSectorStore::WriteState(const QByteArray& state) {
    if (state.size() > SlotSize - SlotHeader)
        Fail(3, 0x0C, 0x00);
    if (FFd < 0 && FAccess == TAccess::Owner)
        return Create(state);
    LockForWriting();
    // Pending sectors must be in the file before the first fdatasync below, or the state could
    // reach the disk ahead of them.
    Flush();
    // A version 1 state fills the first slot's place: the second slot takes the new one.
    const int slot = FLegacy ? 1 : 1 - std::max(FSlot, 0);
    // The sectors a state names reach the disc before it.
    if (::fdatasync(FFd) != 0 || !WriteAt(FFd, SlotBytes(FGeneration + 1, state), SlotOffset(slot)) ||
        ::fdatasync(FFd) != 0)
        Fail(3, 0x0C, 0x00);
    // The version line changes only once the new slot is synced; a stop before that leaves the
    // file marked version 1.
    if (FLegacy) {
        if (!WriteAt(FFd, HeaderPage(Version), 0) || ::fdatasync(FFd) != 0)
            Fail(3, 0x0C, 0x00);
        FLegacy = false;
    }
    // Moved on only after the syncs succeed, so a retry writes the same slot again and spares the
    // good one.
    FSlot = slot;
    ++FGeneration;
    ::flock(FFd, LOCK_SH);
    FExclusive = false;
}

// Cuts off every sector record but leaves the header and slots, so the old state stays until the
// next WriteState. Pending sectors go too, or a later flush would bring them back.
void TSectorStore::Erase() {
    LockForWriting();
    FPending.clear();
    if (::ftruncate(FFd, StateSize) != 0)
        Fail(3, 0x0C, 0x00);
    ::flock(FFd, LOCK_SH);
    FExclusive = false;
}
