#include "engine/burn/CueSheet.h"
#include "engine/burn/SAOCacheThread.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A headerless CD audio file of the given sectors.
TTrackImageData PcmTrack(const QString& path, int sectors, int pregap) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray data(sectors * 2352, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + sectors);
    f.write(data);
    TTrackImageData t;
    t.FileName = path;
    t.Mode = "Audio";
    t.SectorSize = 2352;
    t.SectorCount = sectors;
    t.DataSize = data.size();
    t.IndexCount = 1;
    t.Indexes[0] = TTrackIndex{1, 0, sectors, 0};
    t.Pregap = pregap;
    return t;
}

// A status that can hold a thread at one of its log lines (the line is being shown in
// the GUI thread, so the thread that logs it waits) until a condition holds, serving the
// other threads' calls meanwhile.
class THoldingStatus : public TStatusCore {
public:
    QString HoldAt;
    std::function<bool()> Until;
    bool Met = false;

protected:
    void LineLogged(const QString& line) override {
        if (line == HoldAt)
            Met = WaitUntil(Until);
    }
};

class SAOBurn : public ::testing::Test {
protected:
    void SetUp() override {
        PacketList = new TPacketList;
        PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
        Layout = {PcmTrack(Rig.Path("one.pcm"), 100, 150), PcmTrack(Rig.Path("two.pcm"), 60, 0)};
    }
    void TearDown() override {
        delete PacketList;
        PacketList = nullptr;
    }
    // Runs a producer over the layout to its end handler.
    void Burn(bool debug = false) {
        QString error;
        auto* producer = new TSAOCacheThread;
        producer->FStatus = &Status;
        producer->FDrive = Rig.Record();
        ASSERT_TRUE(BuildCueSheet(Layout, producer->FCueSheet, error));
        producer->FTracks = Layout;
        for (const TTrackImageData& t : Layout)
            producer->FTotalSectors += t.Pregap + t.SectorCount + t.Postgap;
        producer->FDebug = debug;
        producer->FDiscType = "CD-DA or CD-ROM";
        producer->FreeOnTerminate = true;
        Ended = false;
        producer->OnTerminate = [this](TThread*) { Ended = true; };
        producer->Start();
        ASSERT_TRUE(WaitUntil([&] { return Ended; }, 20000)) << Status.LogText().toStdString();
    }

    TFakeSleeper Sleeper;
    TBurnRig Rig;
    THoldingStatus Status;
    std::vector<TTrackImageData> Layout;
    bool Ended = false;
};
} // namespace

// Each failure before the data ends the producer with its line and nothing written.
TEST_F(SAOBurn, PreparationFailuresEndBeforeAnyWrite) {
    const struct {
        const char* name;
        std::function<void(TBurnRig&)> arrange;
        QStringList tail;
    } cases[] = {
        {"write parameters refused",
         [](TBurnRig& r) {
             r.Drive().Faults().Add(TFault::Error(OpModeSelect, TSense{5, 0x26, 0}));
         },
         {"Thread1: Setting Write Parameters", "Thread1: Error setting write parameters"}},
        {"cue sheet refused",
         [](TBurnRig& r) {
             r.Drive().Faults().Add(TFault::Error(OpSendCueSheet, TSense{5, 0x26, 0}));
         },
         {"Thread1: Sending Cue Sheet", "Thread1: Error sending cue sheet"}},
        {"disc not blank",
         [](TBurnRig& r) { r.InsertPressedDisc(); },
         {"Thread1: Reading Disc Info", "Thread1: Error - the disc in the recorder is not blank"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(Rig);
        Status.Start();
        Rig.Drive().Log().Clear();
        Burn();
        const QStringList& lines = Status.LogLines();
        EXPECT_EQ(lines.front(), "Thread1: Executing (Cache enabled)");
        // The failing step and its line end the log (a refused cue sheet adds the drive's status).
        const qsizetype at = lines.indexOf(c.tail.front());
        ASSERT_GE(at, 0) << Status.LogText().toStdString();
        EXPECT_EQ(lines.mid(at, 2), c.tail);
        EXPECT_LE(lines.size() - at, 3);
        EXPECT_TRUE(Status.FReadFailed);
        EXPECT_FALSE(Status.FWriterDone); // no writer was started
        EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
        Rig.Drive().Faults().Clear();
    }
}

// A debug run queues every part and counts it, but neither writes nor flushes.
TEST_F(SAOBurn, ADebugRunWritesNothing) {
    Status.Start();
    Rig.Drive().Log().Clear();
    Burn(true);
    EXPECT_FALSE(Status.FReadFailed);
    EXPECT_FALSE(Status.FWriteFailed);
    EXPECT_TRUE(Status.FWriterDone);
    QStringList counted, writer;
    for (const QString& line : Status.LogLines()) {
        if (line.contains("Sectors cached"))
            counted << line;
        if (line.startsWith("Thread2: "))
            writer << line;
    }
    EXPECT_EQ(counted, (QStringList{"Thread1: Sectors cached: 150", "Thread1: Sectors cached: 250",
                                    "Thread1: Sectors cached: 60"}));
    EXPECT_EQ(writer, QStringList{"Thread2: Executing"});
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
    EXPECT_EQ(Rig.Drive().Log().CountOf(0x35), 0); // SYNCHRONIZE CACHE
}

// The writer starts with the last packet of the first pregap, long before the queue is
// full: with the producer held after that packet, the pregap's six packets are written.
TEST_F(SAOBurn, TheWriterStartsWhenThePregapIsQueued) {
    Status.Start();
    Rig.Drive().Log().Clear();
    Status.HoldAt = "Thread1: Processing Track 1  [Audio]  [100 Sectors]";
    Status.Until = [&] { return Rig.Drive().Log().CountOf(OpWrite10) == 6; };
    Burn();
    EXPECT_TRUE(Status.Met) << Status.LogText().toStdString();
    EXPECT_FALSE(Status.FReadFailed || Status.FWriteFailed);
    std::vector<std::uint32_t> first;
    for (const TLoggedCommand& e : Rig.Drive().Log().Entries())
        if (e.Opcode() == OpWrite10 && first.size() < 6)
            first.push_back(e.Blocks);
    EXPECT_EQ(first, (std::vector<std::uint32_t>{27, 27, 27, 27, 27, 15}));
}
