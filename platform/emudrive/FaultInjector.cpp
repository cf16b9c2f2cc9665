/*
 * Hands each command the first listed fault that matches it, and lets a command block until
 * another thread releases it; one mutex guards the list and both counters.
 */
#include "platform/emudrive/FaultInjector.h"

#include <chrono>

void TFaultInjector::Add(const TFault& fault) {
    std::lock_guard lock(FLock);
    FFaults.push_back(fault);
}

void TFaultInjector::Clear() {
    std::lock_guard lock(FLock);
    FFaults.clear();
}

std::optional<TFault> TFaultInjector::Take(std::uint8_t opcode, std::int32_t firstLba, std::int32_t lastLba) {
    std::lock_guard lock(FLock);
    for (auto it = FFaults.begin(); it != FFaults.end(); ++it) {
        if (it->Opcode >= 0 && it->Opcode != opcode)
            continue;
        if (lastLba < it->FirstLba || firstLba > it->LastLba)
            continue;
        // Skipping uses up this match, yet later faults in the list may still fire. With Skip 2,
        // matches one and two pass and the third fires.
        if (it->Skip > 0) {
            --it->Skip;
            continue;
        }
        const TFault fault = *it;
        if (it->Count > 0 && --it->Count == 0)
            FFaults.erase(it);
        return fault;
    }
    return std::nullopt;
}

bool TFaultInjector::WaitForRelease(unsigned timeoutMs) {
    std::unique_lock lock(FLock);
    // Waiting for a change from the count seen here frees only commands already held; an earlier
    // release does not carry over.
    const unsigned seen = FReleases;
    ++FHanging;
    const bool released =
        FReleased.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FReleases != seen; });
    --FHanging;
    return released;
}

void TFaultInjector::ReleaseHang() {
    {
        std::lock_guard lock(FLock);
        ++FReleases;
    }
    FReleased.notify_all();
}

bool TFaultInjector::Hanging() const {
    std::lock_guard lock(FLock);
    return FHanging > 0;
}
