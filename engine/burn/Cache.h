#pragma once
// The packet queue between a burn's producer thread and its writer thread.
//
// The producer pushes packets of ready-made sectors with the address to write them at; the
// writer pops them in the same order and sends one WRITE per packet. The queue owns a fixed
// set of equally sized slot buffers, allocated once per burn and reused in rotation: a packet
// is copied once into its slot and once out of it. Push blocks while every slot is full, Pop
// while none is. Count and FillPercent (for the write-cache bar) may be read from any thread.
//
// Exactly one thread pushes and one thread pops. Either side ends the exchange with Stop():
// a blocked or later Push returns false at once; Pop still hands out the packets already
// queued and then returns false instead of waiting. Every producer and writer exit path calls
// Stop, so neither side can wait for ever on a partner that has ended. (A writer that must
// not write the packets still queued, on a cancel, checks its burn's flags between pops.)
//
// Usage for a burn:
//   PacketList = new TPacketList;
//   PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
//   producer: if (!PacketList->Push(packet)) -> the writer has ended; stop producing.
//   writer:   TPacket p{buffer of SlotSize() bytes}; while (PacketList->Pop(p)) write p;
//   the last end handler: delete PacketList; PacketList = nullptr;

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One packet: Length bytes at Data holding Sectors sectors, the first to be written at LBA.
struct TPacket {
    std::uint8_t* Data = nullptr;
    std::int32_t Length = 0;
    std::int32_t Sectors = 0;
    std::int32_t LBA = 0;
};

// Queue sizes: 128 slots of 65,535 bytes for session-at-once and raw disc-at-once burns,
// of 32,768 bytes for track-at-once and data-disc burns.
constexpr int PacketSlotCount = 128;
constexpr int SessionPacketSlotSize = 65535;
constexpr int TrackPacketSlotSize = 32768;

class TPacketList {
public:
    TPacketList() = default;
    ~TPacketList();
    TPacketList(const TPacketList&) = delete;
    TPacketList& operator=(const TPacketList&) = delete;

    // Creates slotCount zeroed slots of slotSize bytes, empty and not stopped. Frees any
    // slots allocated before.
    void AllocateSlots(int slotCount, int slotSize);
    // Frees every slot; the queue is empty afterwards.
    void FreeSlots();

    // Copies the packet into the next free slot, waiting while all slots are full. Returns
    // false, queueing nothing, once the queue is stopped. Throws std::length_error for a
    // packet longer than a slot (or of negative length, or before AllocateSlots), which is
    // never copied.
    bool Push(const TPacket& packet);
    // Copies the oldest packet into packet (whose Data holds at least SlotSize() bytes),
    // waiting while the queue is empty. Returns false when the queue is stopped and empty.
    bool Pop(TPacket& packet);
    // Wakes both sides for good: see above.
    void Stop();
    bool Stopped() const { return FStopped; }

    int Count() const { return FCount; }
    // round(Count / SlotCount × 100), ties to even.
    int FillPercent() const { return FFillPercent; }
    int SlotCount() const { return FSlotCount; }
    int SlotSize() const { return FSlotSize; }

private:
    void SetCount(int count);

    struct TSlot {
        std::unique_ptr<std::uint8_t[]> Buffer;
        std::int32_t Length = 0;
        std::int32_t Sectors = 0;
        std::int32_t LBA = 0;
    };
    std::mutex FLock;
    std::condition_variable FDataEvent; // a packet is available (or stopped)
    std::condition_variable FRoomEvent; // a slot is free (or stopped)
    std::vector<TSlot> FSlots;          // a ring: the oldest packet is at FFirst
    int FFirst = 0;
    int FSlotCount = 0;
    int FSlotSize = 0;
    std::atomic<bool> FStopped{false}; // changed under FLock
    std::atomic<int> FCount{0};
    std::atomic<int> FFillPercent{0};
};

// The queue of the burn that runs, created by the dialog that starts the burn and freed by
// the burn's last end handler; nullptr between burns.
extern TPacketList* PacketList;
