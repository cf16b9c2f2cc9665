#pragma once
// Faults an emulated drive answers in place of the real outcome: by opcode, after a number
// of matching commands, for a number of times, optionally only for commands whose blocks
// touch a range of addresses. A hanging command waits until released (or until its own
// time-out), so that tests can hold the engine inside a command without any sleep.

#include "platform/emudrive/Sense.h"

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct TFault {
    enum TKind {
        CheckCondition, // the given sense
        Busy,           // target status BUSY, no sense
        ZeroLength,     // the answer's data length field is 0
        Hang            // the command waits until ReleaseHang()
    };
    int Opcode = -1; // -1: any command
    TKind Kind = CheckCondition;
    TSense Sense;
    int Skip = 0;  // matching commands that pass before the fault fires
    int Count = 1; // times it fires; -1 for ever
    std::int32_t FirstLba = INT32_MIN, LastLba = INT32_MAX; // blocks the command must touch

    static TFault Of(int opcode, TKind kind, int count = 1) {
        TFault f;
        f.Opcode = opcode;
        f.Kind = kind;
        f.Count = count;
        return f;
    }
    static TFault Error(int opcode, TSense sense, int count = 1) {
        TFault f = Of(opcode, CheckCondition, count);
        f.Sense = sense;
        return f;
    }
    TFault& After(int skip) {
        Skip = skip;
        return *this;
    }
    TFault& At(std::int32_t first, std::int32_t last) {
        FirstLba = first;
        LastLba = last;
        return *this;
    }
};

class TFaultInjector {
public:
    void Add(const TFault& fault);
    void Clear();
    // The fault a command meets, if any; a command without blocks passes lba range checks.
    std::optional<TFault> Take(std::uint8_t opcode, std::int32_t firstLba, std::int32_t lastLba);
    // Waits for ReleaseHang() or until timeoutMs has passed; false on time-out.
    bool WaitForRelease(unsigned timeoutMs);
    void ReleaseHang();
    // True while a command is held by a Hang fault.
    bool Hanging() const;

private:
    mutable std::mutex FLock;
    std::condition_variable FReleased;
    std::vector<TFault> FFaults;
    int FHanging = 0;
    unsigned FReleases = 0;
};
