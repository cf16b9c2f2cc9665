#pragma once
// The disc file of an emulated recordable disc. It begins with a page that says what it is
// ("TARNWICK EMULATED DISC" and a format version), then two slots for the disc's state,
// then one record per LBA of 2,352 main-channel bytes (unscrambled) and 16 bytes of
// sub-channel (formatted Q with CRC, P in bit 7 of the last byte), in a sparse file so that
// a whole disc costs only what was written.
//
// The state is written whole or not at all: each save goes to the slot not holding the
// current state, with a generation number and a digest, and a load takes the newest intact
// slot; a save cut short leaves the state before it. A new disc file is made beside the
// path and renamed into place, so that no existing file is ever replaced by one.
//
// Locks: the program that owns a disc (its owner) holds the lock file beside it ("<disc
// file>.lock") for as long as the disc is open, so that a second program sees the disc as
// busy and never writes it. The disc file itself is locked shared while it is read and
// exclusively while it is written (from the first sector of a write until the state that
// follows it is saved); readers open it read-only with a shared lock.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class TSectorStore {
public:
    static constexpr std::int32_t FirstLba = -45150; // 90:00:00, below any lead-in
    static constexpr int RecordSize = 2352 + 16;
    static constexpr int StateSize = 65536; // the header page and both state slots
    static constexpr int HeaderSize = 4096, SlotSize = (StateSize - HeaderSize) / 2;
    static constexpr int Version = 2;

    enum class TAccess { Owner, Reader };
    // Why a disc file could not be opened.
    enum class TRefusal { None, Busy, NotOurs, Damaged, Failed };

    TSectorStore() = default;
    TSectorStore(const TSectorStore&) = delete;
    TSectorStore& operator=(const TSectorStore&) = delete;
    ~TSectorStore();

    // Opens a disc file. An owner takes the disc's lock first; a missing or empty file then
    // opens as a new disc that HasState() denies, and is created by the first WriteState.
    // Any other file that does not begin as a disc file is refused and left as it is.
    bool Open(const QString& path, TAccess access, QString* error, TRefusal* refusal = nullptr);
    QString Path() const { return FPath; }

    // The newest intact state, which the next save follows; empty (with the reason) when no
    // slot holds one.
    QByteArray ReadState(QString* why = nullptr);
    bool HasState() const { return FFd >= 0; }
    // True when the file reaches the end of the record before `lba`.
    bool Holds(std::int32_t lba) const;

    // False when nothing was recorded at lba. sub may be null; storedQ tells whether the
    // sub-channel was recorded with the sector (else it follows from the table of contents).
    bool Read(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub, bool* storedQ = nullptr) const;
    // These end the command under way (ECheckCondition) when the file cannot be written:
    // a write error, or "not ready" while a reader holds the file. Write keeps a run of
    // consecutive sectors to write them in one go: Flush writes them (the drive does at the
    // end of every command, and so does any other use of the file).
    void Write(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub);
    void Flush() const;
    void WriteState(const QByteArray& state);
    // Forgets every recorded sector (the file becomes sparse again); the state stays.
    void Erase();

private:
    bool TakeOwnership(QString* error, TRefusal* refusal);
    void LockForWriting();
    void Create(const QByteArray& state);

    QString FPath;
    TAccess FAccess = TAccess::Owner;
    int FFd = -1;
    int FOwnerFd = -1;
    bool FExclusive = false;
    bool FLegacy = false; // the single state of a version 1 file, converted by the next save
    int FSlot = -1;       // the slot holding the current state
    std::uint64_t FGeneration = 0;
    // Sectors written since the last Flush: records of consecutive LBAs from FPendingLba.
    static constexpr std::size_t MaxPending = 256;
    mutable std::vector<std::uint8_t> FPending;
    mutable std::int32_t FPendingLba = 0;
};
