#pragma once
// The record of every command an emulated drive received and how it ended.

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
    void Append(const TLoggedCommand& entry);
    std::vector<TLoggedCommand> Entries() const;
    std::vector<std::uint8_t> Opcodes() const;
    int CountOf(std::uint8_t opcode) const;
    // The page of the last MODE SELECT (the parameter list without its 8-byte header).
    QByteArray LastModeSelectPage() const;
    void Clear();

private:
    mutable std::mutex FLock;
    std::vector<TLoggedCommand> FEntries;
    std::uint64_t FNext = 1;
};
