/*
 * Passes packets between two threads through a ring of preallocated slots guarded by one mutex.
 * Push copies into the slot behind the newest packet and Pop copies out of the one at FFirst, each
 * waking the other side through its own condition variable. AllocateSlots has to come before the
 * first Push, which throws while there are no slots.
 */
#include "engine/burn/Cache.h"

#include "engine/sectors/Calculations.h"

#include <cstring>
#include <stdexcept>

TPacketList* PacketList = nullptr;

TPacketList::~TPacketList() {
    FreeSlots();
}

void TPacketList::AllocateSlots(int slotCount, int slotSize) {
    std::lock_guard lock(FLock);
    FSlots.clear();
    FSlots.resize(slotCount);
    for (TSlot& slot : FSlots)
        slot.Buffer = std::make_unique<std::uint8_t[]>(slotSize); // zeroed
    FSlotCount = slotCount;
    FSlotSize = slotSize;
    FFirst = 0;
    FStopped = false;
    SetCount(0);
}

void TPacketList::FreeSlots() {
    std::lock_guard lock(FLock);
    FSlots.clear();
    FSlotCount = 0;
    FFirst = 0;
    SetCount(0);
}

void TPacketList::SetCount(int count) {
    FCount = count;
    // One packet in 128 slots gives 100 / 128 = 0.78, shown as 1. The zero case covers FreeSlots,
    // which clears FSlotCount before calling this.
    FFillPercent = FSlotCount > 0 ? int(RoundDivHalfEven(std::int64_t(count) * 100, FSlotCount)) : 0;
}

bool TPacketList::Push(const TPacket& packet) {
    std::unique_lock lock(FLock);
    if (FSlotCount == 0 || packet.Length < 0 || packet.Length > FSlotSize)
        throw std::length_error("packet of " + std::to_string(packet.Length) +
                                " bytes does not fit a slot of " + std::to_string(FSlotSize) + " bytes");
    FRoomEvent.wait(lock, [this] { return FStopped || FCount < FSlotCount; });
    if (FStopped)
        return false;
    // With 128 slots, FFirst 126 and FCount 3, the packet goes to slot 129 % 128 = 1.
    TSlot& slot = FSlots[(FFirst + FCount) % FSlotCount];
    slot.Length = packet.Length;
    slot.Sectors = packet.Sectors;
    slot.LBA = packet.LBA;
    if (packet.Length > 0)
        std::memcpy(slot.Buffer.get(), packet.Data, std::size_t(packet.Length));
    SetCount(FCount + 1);
    FDataEvent.notify_one();
    return true;
}

bool TPacketList::Pop(TPacket& packet) {
    std::unique_lock lock(FLock);
    FDataEvent.wait(lock, [this] { return FStopped || FCount > 0; });
    if (FCount == 0)
        return false;
    const TSlot& slot = FSlots[FFirst];
    packet.Length = slot.Length;
    packet.Sectors = slot.Sectors;
    packet.LBA = slot.LBA;
    if (slot.Length > 0)
        std::memcpy(packet.Data, slot.Buffer.get(), std::size_t(slot.Length));
    FFirst = (FFirst + 1) % FSlotCount;
    SetCount(FCount - 1);
    FRoomEvent.notify_one();
    return true;
}

void TPacketList::Stop() {
    {
        std::lock_guard lock(FLock);
        // Set under the lock, or a thread that has just tested its wait condition but is not yet
        // asleep would miss the wake-up below.
        FStopped = true;
    }
    FDataEvent.notify_all();
    FRoomEvent.notify_all();
}
