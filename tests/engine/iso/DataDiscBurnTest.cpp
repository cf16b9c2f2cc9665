// Data discs burned onto the emulated recorder: the volume starts at the disc's next
// writable address and goes to the writer in contiguous packets of at most 16 sectors; a
// short volume is followed by zeros up to 300 sectors; a second session reads back at its
// own address; a cancel, a write failure and a closed disc end the build without a hang.

#include "IsoFixtures.h"

#include "engine/burn/Cache.h"
#include "engine/iso/Iso9660Builder.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class DataDisc : public ::testing::Test {
protected:
    void SetUp() override {
        PacketList = new TPacketList;
        PacketList->AllocateSlots(PacketSlotCount, TrackPacketSlotSize);
    }
    void TearDown() override {
        Rig.Drive().Faults().ReleaseHang();
        delete PacketList;
        PacketList = nullptr;
    }
    QString Src(const QString& name) const { return Dir.filePath(name); }
    // Burns the tree as the data-disc dialog starts it: track-at-once Mode 1, multi-session.
    void Burn(bool test = false) {
        Status.Start();
        PacketList->AllocateSlots(PacketSlotCount, TrackPacketSlotSize);
        Rig.Drive().Log().Clear();
        ASSERT_EQ(setwriteparams(Rig.Record(), 3, "Mode1", "CD-DA or CD-ROM", test, true), 0);
        Builder = NewBuilder(Tree, {}, false, Rig.Record(), test);
        ASSERT_TRUE(RunBuilder(Builder)) << Status.LogText().toStdString();
    }
    std::vector<TLoggedCommand> Writes() const {
        std::vector<TLoggedCommand> writes;
        for (const TLoggedCommand& e : Rig.Drive().Log().Entries())
            if (e.Opcode() == OpWrite10)
                writes.push_back(e);
        return writes;
    }
    // The user data of sectors [from, from + count) of the disc.
    QByteArray UserData(std::int32_t from, std::int32_t count) {
        QByteArray data;
        std::uint8_t sector[2352];
        for (std::int32_t lba = from; lba < from + count; ++lba) {
            EXPECT_TRUE(Rig.Drive().Disc()->ReadSector(lba, sector, nullptr)) << lba;
            data.append(reinterpret_cast<const char*>(sector) + 16, 2048);
        }
        return data;
    }
    std::int32_t StartOf() const {
        for (const QString& line : Status.LogLines())
            if (line.startsWith("Thread1: Start LBA is "))
                return line.mid(22).toInt();
        return -1;
    }

    QTemporaryDir Dir;
    TTempAppDir App; // for the builder's debug file
    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TBurnRig Rig{"fast-atip"};
    TStatusForm Status;
    TFileSystemTree Tree;
    TIso9660Builder* Builder = nullptr;
};
} // namespace

// A blank disc takes the volume from 0, padded to 300 sectors; an appendable one takes a
// second volume after the first session, which reads back from its own address.
TEST_F(DataDisc, VolumesGoToTheNextWritableAddressInPackets) {
    MakeFile(Src("one/A.TXT"), PatternBytes(5000, 1));
    MakeFile(Src("one/sub/B.BIN"), PatternBytes(40000, 2));
    Tree.AddFiles({Src("one")});
    const std::uint64_t total = Tree.Sizes().TotalSectors();
    ASSERT_LT(total, 300u);
    Burn();
    EXPECT_FALSE(Status.FReadFailed || Status.FWriteFailed) << Status.LogText().toStdString();
    EXPECT_EQ(StartOf(), 0);
    std::int32_t next = 0;
    for (const TLoggedCommand& w : Writes()) {
        EXPECT_EQ(w.Lba, next);
        EXPECT_LE(w.Blocks, 16u);
        next += std::int32_t(w.Blocks);
    }
    EXPECT_EQ(next, 300);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose), 1);
    EXPECT_TRUE(Status.LogText().contains("Thread1: FSB TAO Track Writer has terminated"));
    EXPECT_FALSE(Status.LogText().contains("written successfully"));
    const QByteArray first = UserData(0, 300);
    EXPECT_EQ(first.mid(qsizetype(total) * 2048), QByteArray(qsizetype(300 - total) * 2048, '\0'));
    const QString firstImage = WriteAll(Dir.filePath("first.iso"), first.left(qsizetype(total) * 2048));
    EXPECT_EQ(RunTool("isoinfo", {"-f", "-i", firstImage}).Out.split('\n').size() - 1, 4);

    TFileSystemTree second;
    MakeFile(Src("two/C.TXT"), PatternBytes(100000, 3));
    Tree.ClearLayout();
    Tree.AddFiles({Src("two/C.TXT")});
    ASSERT_EQ(Rig.Drive().Disc()->Sessions().size(), 1u);
    const std::int32_t leadOut = Rig.Drive().Disc()->Sessions().back().LeadOutStart;
    Burn();
    const std::int32_t S = StartOf();
    EXPECT_EQ(S, leadOut + 11400);
    ASSERT_GT(S, 0);
    EXPECT_EQ(Writes().front().Lba, S);
    const std::int64_t total2 = std::int64_t(Tree.Sizes().TotalSectors());
    const QString session = WriteAll(Dir.filePath("second.iso"), UserData(S, std::int32_t(total2)));
    const TToolResult listing = RunTool("isoinfo", {"-N", QString::number(S), "-f", "-i", session});
    EXPECT_EQ(listing.Out.trimmed(), "/C.TXT") << listing.Err.toStdString();
    const TToolResult extract = RunTool("isoinfo", {"-N", QString::number(S), "-x", "/C.TXT", "-i", session});
    EXPECT_EQ(extract.Out, PatternBytes(100000, 3));
    const TToolResult xorriso =
        RunTool("xorriso", {"-abort_on", "FAILURE", "-displacement", "-" + QString::number(S), "-indev",
                            session, "-find", "/", "-type", "f"});
    EXPECT_TRUE(xorriso.Out.contains("'/C.TXT'")) << xorriso.Err.toStdString();
}

// A cancel while the writer is held, a write failure and a closed disc end the build, the
// writer (when one started) before it; nothing is closed.
TEST_F(DataDisc, CancelWriteFailureAndClosedDiscStopTheBuild) {
    MakeFile(Src("big/A.BIN"), PatternBytes(6 * 1024 * 1024, 4)); // more than the queue holds
    Tree.AddFiles({Src("big")});

    Rig.Drive().Faults().Add(TFault::Of(OpWrite10, TFault::Hang).At(0, 0));
    Status.Start();
    Builder = NewBuilder(Tree, {}, false, Rig.Record());
    bool ended = false;
    Builder->FreeOnTerminate = true;
    Builder->OnTerminate = [&](TThread*) { ended = true; };
    Builder->Start();
    ASSERT_TRUE(Rig.CancelHeldBurn(Status, Dialogs));
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000));
    EXPECT_TRUE(Status.FCancelled);
    EXPECT_TRUE(Status.FWriterDone);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose), 0);

    Rig.InsertBlankDisc();
    Rig.Drive().Faults().Add(TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(22, 22)); // the file area
    Burn();
    EXPECT_TRUE(Status.FWriteFailed);
    EXPECT_TRUE(Status.LogText().contains("Thread2: Write Error @ Sector 22"));
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose), 0);
    EXPECT_LT(Writes().size(), 10u);

    Rig.Drive().Disc()->SetStatus(TDiscStatus::Complete);
    Status.Start();
    Rig.Drive().Log().Clear();
    ASSERT_TRUE(RunBuilder(NewBuilder(Tree, {}, false, Rig.Record())));
    EXPECT_TRUE(Status.FReadFailed);
    EXPECT_TRUE(Status.LogLines().contains("Thread1: Error reading next track info"));
    EXPECT_TRUE(Writes().empty());
    EXPECT_FALSE(Status.LogText().contains("Creating write tread"));
}
