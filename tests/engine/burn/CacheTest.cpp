#include "engine/burn/Cache.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// A packet of length bytes, each byte derived from the address so that a mix-up shows.
struct TOwnedPacket {
    std::vector<std::uint8_t> Bytes;
    TPacket Packet;
    TOwnedPacket(int length, int sectors, int lba) : Bytes(std::size_t(length)) {
        for (int i = 0; i < length; ++i)
            Bytes[std::size_t(i)] = std::uint8_t(lba * 7 + i);
        Packet = {Bytes.data(), length, sectors, lba};
    }
};

// Waits until the thread flag is set; false when it is still clear after a while.
bool Becomes(const std::atomic<bool>& flag) {
    return WaitUntil([&] { return flag.load(); }, 5000);
}
} // namespace

TEST(PacketList, PacketsComeOutInOrderWhateverSlotCarriedThem) {
    TPacketList queue;
    queue.AllocateSlots(3, 64);
    std::vector<std::uint8_t> out(64);
    TPacket got{out.data()};
    // Ten rounds through three slots, with varying lengths, including an empty packet.
    for (int lba = 0; lba < 10; ++lba) {
        TOwnedPacket a(lba * 6, lba, lba * 100), b(64 - lba, lba + 1, lba * 100 + 50);
        ASSERT_TRUE(queue.Push(a.Packet));
        ASSERT_TRUE(queue.Push(b.Packet));
        for (const TOwnedPacket* p : {&a, &b}) {
            ASSERT_TRUE(queue.Pop(got));
            EXPECT_EQ(got.LBA, p->Packet.LBA);
            EXPECT_EQ(got.Sectors, p->Packet.Sectors);
            ASSERT_EQ(got.Length, p->Packet.Length);
            EXPECT_TRUE(std::equal(p->Bytes.begin(), p->Bytes.end(), out.begin()));
        }
    }
    EXPECT_EQ(queue.Count(), 0);
}

TEST(PacketList, FillPercentRoundsTiesToEven) {
    struct {
        int slotCount, pushes, percent;
    } cases[] = {{128, 1, 1}, {128, 64, 50}, {128, 127, 99}, {128, 128, 100},
                 {8, 1, 12},  {8, 3, 38},    {8, 0, 0}};
    for (const auto& c : cases) {
        TPacketList queue;
        queue.AllocateSlots(c.slotCount, 16);
        TOwnedPacket p(16, 1, 0);
        for (int i = 0; i < c.pushes; ++i)
            ASSERT_TRUE(queue.Push(p.Packet));
        EXPECT_EQ(queue.Count(), c.pushes);
        EXPECT_EQ(queue.FillPercent(), c.percent) << c.pushes << " of " << c.slotCount;
    }
}

TEST(PacketList, PushBlocksWhileFullAndPopWhileEmpty) {
    TPacketList queue;
    queue.AllocateSlots(PacketSlotCount, 16);
    TOwnedPacket p(16, 1, 0);
    for (int i = 0; i < PacketSlotCount; ++i)
        ASSERT_TRUE(queue.Push(p.Packet));
    EXPECT_EQ(queue.FillPercent(), 100);

    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        TOwnedPacket last(16, 1, 128);
        EXPECT_TRUE(queue.Push(last.Packet));
        pushed = true;
    });
    EXPECT_FALSE(WaitUntil([&] { return pushed.load(); }, 100)); // the 129th push waits
    std::vector<std::uint8_t> out(16);
    TPacket got{out.data()};
    ASSERT_TRUE(queue.Pop(got));
    EXPECT_TRUE(Becomes(pushed));
    producer.join();

    for (int i = 0; i < PacketSlotCount; ++i)
        ASSERT_TRUE(queue.Pop(got));
    EXPECT_EQ(got.LBA, 128);

    std::atomic<bool> popped{false};
    std::thread writer([&] {
        std::vector<std::uint8_t> buffer(16);
        TPacket q{buffer.data()};
        EXPECT_TRUE(queue.Pop(q));
        EXPECT_EQ(q.LBA, 7);
        popped = true;
    });
    EXPECT_FALSE(WaitUntil([&] { return popped.load(); }, 100)); // a pop on an empty queue waits
    TOwnedPacket next(8, 1, 7);
    ASSERT_TRUE(queue.Push(next.Packet));
    EXPECT_TRUE(Becomes(popped));
    writer.join();
}

TEST(PacketList, StopWakesABlockedPushAndABlockedPop) {
    { // the writer ends while the producer waits on a full queue
        TPacketList queue;
        queue.AllocateSlots(2, 16);
        TOwnedPacket p(16, 1, 0);
        ASSERT_TRUE(queue.Push(p.Packet));
        ASSERT_TRUE(queue.Push(p.Packet));
        std::atomic<bool> returned{false};
        std::thread producer([&] {
            EXPECT_FALSE(queue.Push(p.Packet));
            returned = true;
        });
        EXPECT_FALSE(WaitUntil([&] { return returned.load(); }, 50));
        queue.Stop();
        EXPECT_TRUE(Becomes(returned));
        producer.join();
        EXPECT_FALSE(queue.Push(p.Packet)); // and every later push
        EXPECT_EQ(queue.Count(), 2);
    }
    { // the producer ends while the writer waits on an empty queue
        TPacketList queue;
        queue.AllocateSlots(2, 16);
        std::atomic<bool> returned{false};
        std::thread writer([&] {
            std::vector<std::uint8_t> buffer(16);
            TPacket q{buffer.data()};
            EXPECT_FALSE(queue.Pop(q));
            returned = true;
        });
        EXPECT_FALSE(WaitUntil([&] { return returned.load(); }, 50));
        queue.Stop();
        EXPECT_TRUE(Becomes(returned));
        writer.join();
    }
    { // packets queued before the producer stopped still reach the writer
        TPacketList queue;
        queue.AllocateSlots(4, 16);
        TOwnedPacket a(16, 1, 10), b(16, 1, 11);
        ASSERT_TRUE(queue.Push(a.Packet));
        ASSERT_TRUE(queue.Push(b.Packet));
        queue.Stop();
        std::vector<std::uint8_t> buffer(16);
        TPacket q{buffer.data()};
        ASSERT_TRUE(queue.Pop(q));
        EXPECT_EQ(q.LBA, 10);
        ASSERT_TRUE(queue.Pop(q));
        EXPECT_EQ(q.LBA, 11);
        EXPECT_FALSE(queue.Pop(q));
    }
}

TEST(PacketList, APacketLongerThanASlotIsRefused) {
    TPacketList queue;
    TOwnedPacket empty(0, 0, 0);
    EXPECT_THROW(queue.Push(empty.Packet), std::length_error); // no slots yet: refused, not a hang
    queue.AllocateSlots(2, 32);
    TOwnedPacket tooLong(33, 1, 0), exact(32, 1, 1);
    TPacket negative = exact.Packet;
    negative.Length = -1;
    EXPECT_THROW(queue.Push(tooLong.Packet), std::length_error);
    EXPECT_THROW(queue.Push(negative), std::length_error);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(queue.Push(exact.Packet));
    EXPECT_EQ(queue.Count(), 1);
}

// One producer and one writer at full speed through a small queue, as a burn runs them
// (also run under ThreadSanitizer); the writer stops early halfway in the second run.
TEST(PacketList, ProducerAndWriterStress) {
    for (bool writerStopsEarly : {false, true}) {
        SCOPED_TRACE(writerStopsEarly);
        TPacketList queue;
        queue.AllocateSlots(4, 256);
        const int packets = 20000;
        std::atomic<int> pushed{0};
        std::thread producer([&] {
            for (int lba = 0; lba < packets; ++lba) {
                TOwnedPacket p(lba % 257, lba % 27, lba);
                if (!queue.Push(p.Packet))
                    break;
                ++pushed;
            }
            queue.Stop();
        });
        int popped = 0;
        bool intact = true;
        std::vector<std::uint8_t> buffer(256);
        TPacket got{buffer.data()};
        while (queue.Pop(got)) {
            TOwnedPacket expected(popped % 257, popped % 27, popped);
            intact = intact && got.LBA == popped && got.Length == expected.Packet.Length &&
                     got.Sectors == expected.Packet.Sectors &&
                     std::equal(expected.Bytes.begin(), expected.Bytes.end(), buffer.begin());
            if (++popped == packets / 2 && writerStopsEarly)
                queue.Stop();
        }
        producer.join();
        EXPECT_TRUE(intact);
        if (writerStopsEarly) {
            EXPECT_GE(popped, packets / 2);
            EXPECT_LT(pushed.load(), packets);
        } else {
            EXPECT_EQ(popped, packets);
        }
    }
}
