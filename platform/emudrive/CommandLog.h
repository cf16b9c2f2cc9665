#pragma once
// The record of every command an emulated drive received and how it ended, with a digest of
// the data each WRITE carried. Only tests read it: a drive keeps it when the process asked
// for it (a test program does so at its start), never in the programs, whose drives would
// otherwise keep an entry per command and hash every block for as long as they run.

#include "platform/aspi/ScsiBus.h"
#include "platform/emudrive/Sense.h"

#include <QByteArray>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct TLoggedCommand {
    std::uint64_t Sequence = 0;
    std::thread::id Thread;
    QByteArray Cdb;
    TScsiCommand::TDirection Direction = TScsiCommand::None;
    std::uint32_t Length = 0;
    QByteArray Payload;       // data sent with MODE SELECT and SEND CUE SHEET
    std::int32_t Lba = 0;     // WRITE: first block
    std::uint32_t Blocks = 0; // WRITE: block count
    QByteArray Digest;        // WRITE: SHA-1 of the data sent
    std::uint8_t RequestStatus = SS_PENDING;
    std::uint8_t TargetStatus = STATUS_GOOD;
    TSense Sense;

    std::uint8_t Opcode() const { return Cdb.isEmpty() ? 0 : static_cast<std::uint8_t>(Cdb[0]); }
};

class TCommandLog {
public:
    // Whether the logs made from now on keep their commands (they do not unless asked).
    static void SetKeptByDefault(bool keep);

    TCommandLog();
    // False: Append keeps nothing, and the drive builds no entries.
    bool Kept() const { return FKept; }
    void Append(const TLoggedCommand& entry);
    std::vector<TLoggedCommand> Entries() const;
    std::vector<std::uint8_t> Opcodes() const;
    int CountOf(std::uint8_t opcode) const;
    // The page of the last MODE SELECT (the parameter list without its 8-byte header).
    QByteArray LastModeSelectPage() const;
    void Clear();

private:
    const bool FKept;
    mutable std::mutex FLock;
    std::vector<TLoggedCommand> FEntries;
    std::uint64_t FNext = 1;
};
