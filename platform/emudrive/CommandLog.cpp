/*
 * Keeps a list of logged commands behind a mutex, so that drive threads can append while another
 * thread reads. Readers get copies or counts, never references into the list.
 */
#include "platform/emudrive/CommandLog.h"

#include <atomic>

namespace {
std::atomic<bool> gKeptByDefault{false};
} // namespace

void TCommandLog::SetKeptByDefault(bool keep) {
    gKeptByDefault = keep;
}

// The default is read once here; changing it later does not affect a log that already exists.
TCommandLog::TCommandLog() : FKept(gKeptByDefault) {}

void TCommandLog::Append(const TLoggedCommand& entry) {
    if (!FKept)
        return;
    std::lock_guard lock(FLock);
    FEntries.push_back(entry);
    // The caller's Sequence is overwritten under the lock, so numbers follow the order of the
    // list.
    FEntries.back().Sequence = FNext++;
}

std::vector<TLoggedCommand> TCommandLog::Entries() const {
    std::lock_guard lock(FLock);
    return FEntries;
}

std::vector<std::uint8_t> TCommandLog::Opcodes() const {
    std::lock_guard lock(FLock);
    std::vector<std::uint8_t> opcodes;
    for (const TLoggedCommand& e : FEntries)
        opcodes.push_back(e.Opcode());
    return opcodes;
}

int TCommandLog::CountOf(std::uint8_t opcode) const {
    std::lock_guard lock(FLock);
    int n = 0;
    for (const TLoggedCommand& e : FEntries)
        n += e.Opcode() == opcode;
    return n;
}

QByteArray TCommandLog::LastModeSelectPage() const {
    std::lock_guard lock(FLock);
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if (it->Opcode() == 0x55 && it->Payload.size() > 8) {
            // Bytes 6 and 7 give the length of the block descriptors, high byte first: 0x00 0x08
            // means 8, so the page starts at byte 16.
            const int blockDescriptors = (std::uint8_t(it->Payload[6]) << 8) | std::uint8_t(it->Payload[7]);
            return it->Payload.mid(8 + blockDescriptors);
        }
    return {};
}

void TCommandLog::Clear() {
    std::lock_guard lock(FLock);
    // FNext is kept, so numbering goes on after a clear.
    FEntries.clear();
}
