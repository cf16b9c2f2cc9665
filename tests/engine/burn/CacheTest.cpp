#include "engine/burn/Cache.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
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

// A call on the queue in a thread of its own, which the test sees come to wait or return.
class TCaller {
public:
    explicit TCaller(std::function<void()> call)
        : FThread([this, call = std::move(call)] {
              FTask = pid_t(::syscall(SYS_gettid));
              call();
              FReturned = true;
          }) {}
    ~TCaller() { FThread.join(); }
    // Waits until the call has returned or waits in the system for a wake-up (a futex: the
    // queue's condition); true when it waits.
    bool Waits() const {
        return WaitUntil([&] { return FReturned || InFutexWait(); }) && !FReturned;
    }
    bool Returns() const {
        return WaitUntil([&] { return FReturned.load(); });
    }

private:
    bool InFutexWait() const {
        QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(FTask.load()));
        return FTask && call.open(QIODevice::ReadOnly) &&
               call.readAll().startsWith(QByteArray::number(SYS_futex) + ' ');
    }

    std::atomic<pid_t> FTask{0};
    std::atomic<bool> FReturned{false};
    std::thread FThread;
};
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

    TOwnedPacket last(16, 1, 128);
    std::vector<std::uint8_t> out(16);
    TPacket got{out.data()};
    {
        TCaller producer([&] { EXPECT_TRUE(queue.Push(last.Packet)); });
        EXPECT_TRUE(producer.Waits()); // the 129th push
        ASSERT_TRUE(queue.Pop(got));
        EXPECT_TRUE(producer.Returns());
    }

    for (int i = 0; i < PacketSlotCount; ++i)
        ASSERT_TRUE(queue.Pop(got));
    EXPECT_EQ(got.LBA, 128);

    TCaller writer([&] {
        std::vector<std::uint8_t> buffer(16);
        TPacket q{buffer.data()};
        EXPECT_TRUE(queue.Pop(q));
        EXPECT_EQ(q.LBA, 7);
    });
    EXPECT_TRUE(writer.Waits()); // a pop on an empty queue
    TOwnedPacket next(8, 1, 7);
    ASSERT_TRUE(queue.Push(next.Packet));
    EXPECT_TRUE(writer.Returns());
}

TEST(PacketList, StopWakesABlockedPushAndABlockedPop) {
    { // the writer ends while the producer waits on a full queue
        TPacketList queue;
        queue.AllocateSlots(2, 16);
        TOwnedPacket p(16, 1, 0);
        ASSERT_TRUE(queue.Push(p.Packet));
        ASSERT_TRUE(queue.Push(p.Packet));
        {
            TCaller producer([&] { EXPECT_FALSE(queue.Push(p.Packet)); });
            EXPECT_TRUE(producer.Waits());
            queue.Stop();
            EXPECT_TRUE(producer.Returns());
        }
        EXPECT_FALSE(queue.Push(p.Packet)); // and every later push
        EXPECT_EQ(queue.Count(), 2);
    }
    { // the producer ends while the writer waits on an empty queue
        TPacketList queue;
        queue.AllocateSlots(2, 16);
        TCaller writer([&] {
            std::vector<std::uint8_t> buffer(16);
            TPacket q{buffer.data()};
            EXPECT_FALSE(queue.Pop(q));
        });
        EXPECT_TRUE(writer.Waits());
        queue.Stop();
        EXPECT_TRUE(writer.Returns());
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
