// Raw disc-at-once burns onto the emulated recorder (the fast-ATIP profile: a lead-in from
// -900), checked on what the recorder stored: the lead-in's table of contents and its
// sub-channel, the pauses, tracks and lead-out with their P and Q, the data sectors as a
// reference checker sees them, and the disc as cd-info reads its export.

#include "engine/burn/CueSheet.h"
#include "engine/burn/DAOCacheThread.h"
#include "platform/emudrive/Ecma130.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/Tools.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct TStored {
    std::uint8_t Main[Sector];
    std::uint8_t Q[16]; // Q, CRC, P in bit 7 of byte 15
};

int Bcd(int n) {
    return n / 10 * 16 + n % 10;
}

// "mm:ss:ff" of three BCD bytes.
QString Msf(const std::uint8_t* bcd) {
    return QString::asprintf("%02X:%02X:%02X", bcd[0], bcd[1], bcd[2]);
}

class RawBurn : public ::testing::Test {
protected:
    explicit RawBurn(const QString& profile = "fast-atip") : Rig(profile) {}
    void SetUp() override { PacketList = new TPacketList; }
    void TearDown() override {
        delete PacketList;
        PacketList = nullptr;
    }
    std::int64_t Total() const {
        std::int64_t total = 0;
        for (const TTrackImageData& t : Layout)
            total += t.Pregap + t.SectorCount + t.Postgap;
        return total;
    }
    // Runs a producer over the layout to its end; the producer stays for questions.
    void Burn(bool debug = false) {
        QString error;
        Producer = std::make_unique<TDAOCacheThread>();
        Producer->FStatus = &Status;
        Producer->FDrive = Rig.Record();
        ASSERT_TRUE(BuildLeadInTOC(Layout, "CD-DA or CD-ROM", Producer->FLeadInTOC, error));
        Producer->FTracks = Layout;
        Producer->FTotalSectors = Total();
        Producer->FDebug = debug;
        Producer->FDiscType = "CD-DA or CD-ROM";
        PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
        Status.Start();
        Rig.Drive().Log().Clear();
        Producer->Start();
        ASSERT_TRUE(WaitUntil([&] { return Producer->Finished(); }, 60000)) << Status.LogText().toStdString();
    }
    TStored Read(std::int32_t lba) {
        TStored s;
        EXPECT_TRUE(Rig.Drive().Disc()->ReadSector(lba, s.Main, s.Q)) << lba;
        return s;
    }

    TFakeSleeper Sleeper;
    TBurnRig Rig;
    TStatusCore Status;
    std::vector<TTrackImageData> Layout;
    std::unique_ptr<TDAOCacheThread> Producer;
};

class RawBurnStandardLeadIn : public RawBurn {
protected:
    RawBurnStandardLeadIn() : RawBurn("standard") {}
};
} // namespace

// Two audio tracks and a Mode 1 track: the lead-in, every pause, track and lead-out carry
// the P and Q the disc needs, and the recorder decodes the layout's table from the lead-in.
TEST_F(RawBurn, SubChannelOfEveryPartAndTheDecodedTable) {
    Layout = {ImageTrack(Rig.Path("a.pcm"), "Audio", Sector, PatternBytes(200 * Sector, 1), 150),
              ImageTrack(Rig.Path("b.pcm"), "Audio", Sector, PatternBytes(100 * Sector, 2), 75),
              ImageTrack(Rig.Path("c.iso"), "Mode1", 2048, PatternBytes(60 * 2048, 3), 150)};
    Layout[1].ModeChanged = 0;
    Burn();
    const QStringList& log = Status.LogLines();
    ASSERT_FALSE(Status.FReadFailed || Status.FWriteFailed) << Status.LogText().toStdString();
    for (const char* line :
         {"Thread1: Executing", "Thread1: Start LBA is -900", "Thread1: Processing Lead-in",
          "Thread1: Processing Track 1 Pause [150 Sectors]",
          "Thread1: Processing Track 1  [Audio]  [200 Sectors]",
          "Thread1: Processing Track 3  [Mode1]  [60 Sectors]", "Thread1: Processing Lead-out"})
        EXPECT_TRUE(log.contains(line)) << line;

    // 750 lead-in sectors (-900 to -151), the program area from -150, 6,750 lead-out sectors:
    // the writer's total, written contiguously.
    EXPECT_EQ(Producer->LeadInSectors(), 750);
    const std::int64_t program = 150 + 200 + 75 + 100 + 150 + 60;
    EXPECT_EQ(Producer->WriterTotal(), 750 + program + 6750);
    std::int32_t next = -900;
    for (const TLoggedCommand& e : Rig.Drive().Log().Entries())
        if (e.Opcode() == OpWrite10) {
            EXPECT_EQ(e.Lba, next);
            EXPECT_EQ(e.Length, e.Blocks * 2368u);
            EXPECT_LE(e.Blocks, 27u);
            next += std::int32_t(e.Blocks);
        }
    EXPECT_EQ(next, -150 + program + 6750);
    EXPECT_EQ(Rig.Drive().Log().LastModeSelectPage()[2] & 0x0F, 0x03); // raw
    EXPECT_EQ(Rig.Drive().Log().LastModeSelectPage()[4], 1);           // 16 bytes of P-Q

    // The lead-in: entries 1, 2, 3, A0, A1, A2, each three times, over and over; the running
    // time counts from 00:00:00; P clear.
    const std::uint8_t points[] = {0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2};
    for (int i = 0; i < 750; ++i) {
        const TStored s = Read(-900 + i);
        ASSERT_EQ(s.Q[2], points[i / 3 % 6]) << i;
        ASSERT_EQ(s.Q[1], 0);
        ASSERT_EQ(Msf(s.Q + 3),
                  Msf(std::array<std::uint8_t, 3>{std::uint8_t(Bcd(i / 4500)), std::uint8_t(Bcd(i / 75 % 60)),
                                                  std::uint8_t(Bcd(i % 75))}
                          .data()));
        ASSERT_EQ(s.Q[15] & 0x80, 0) << i;
    }

    // The table the recorder decoded equals the layout.
    const auto& toc = Rig.Drive().Writer().DecodedLeadIn();
    const std::int32_t starts[] = {0, 200 + 75, 200 + 75 + 100 + 150}, leadOut = -150 + program;
    for (int t = 0; t < 3; ++t) {
        const auto& e = toc.at(std::uint8_t(t + 1));
        EXPECT_EQ(Ecma130::MsfToLba(Ecma130::FromBcd(e[7]), Ecma130::FromBcd(e[8]), Ecma130::FromBcd(e[9])),
                  starts[t]);
        EXPECT_EQ(e[0], t < 2 ? 0x01 : 0x41);
    }
    EXPECT_EQ(toc.at(0xA1)[7], 0x03);
    const auto& a2 = toc.at(0xA2);
    EXPECT_EQ(Ecma130::MsfToLba(Ecma130::FromBcd(a2[7]), Ecma130::FromBcd(a2[8]), Ecma130::FromBcd(a2[9])),
              leadOut);

    // Pauses: INDEX 0, the time counting down to 00:00:00, P set.
    const struct {
        std::int32_t first;
        int length, track;
    } pauses[] = {{-150, 150, 1}, {200, 75, 2}, {375, 150, 3}};
    for (const auto& p : pauses)
        for (int i = 0; i < p.length; ++i) {
            const TStored s = Read(p.first + i);
            ASSERT_EQ(s.Q[1], p.track);
            ASSERT_EQ(s.Q[2], 0);
            const int left = p.length - 1 - i;
            ASSERT_EQ(s.Q[4], Bcd(left / 75));
            ASSERT_EQ(s.Q[5], Bcd(left % 75));
            ASSERT_EQ(s.Q[15] & 0x80, 0x80);
        }

    // Tracks: INDEX 1, the time counting up, the absolute time of the sector. P of audio: only
    // the last sector before a pause of the same mode, the last two seconds before a change
    // of mode (here all of track 2); never in a data track.
    const struct {
        std::int32_t first;
        int length, track;
        int pFrom; // first sector with P set (length: none)
    } tracks[] = {{0, 200, 1, 199}, {275, 100, 2, 0}, {525, 60, 3, 60}};
    for (const auto& t : tracks)
        for (int i = 0; i < t.length; ++i) {
            const std::int32_t lba = t.first + i;
            const TStored s = Read(lba);
            ASSERT_EQ(s.Q[1], t.track);
            ASSERT_EQ(s.Q[2], 1);
            ASSERT_EQ(s.Q[5], Bcd(i % 75));
            const Ecma130::TMsf abs = Ecma130::LbaToMsf(lba);
            ASSERT_EQ(s.Q[7], Bcd(abs.M));
            ASSERT_EQ(s.Q[8], Bcd(abs.S));
            ASSERT_EQ(s.Q[9], Bcd(abs.F));
            ASSERT_EQ(s.Q[15] & 0x80, i >= t.pFrom ? 0x80 : 0) << t.track << " " << i;
        }

    // The Mode 1 lead-out: P clear on its first 156 sectors, then 19 set, 19 clear...
    for (int i = 0; i < 6750; i += 7) {
        const TStored s = Read(leadOut + i);
        ASSERT_EQ(s.Q[1], 0xAA);
        ASSERT_EQ(s.Q[2], 1);
        ASSERT_EQ(s.Q[0] & 0xF0, 0x40);
        const bool p = i >= 156 && (i - 156) / 19 % 2 == 0;
        ASSERT_EQ(s.Q[15] & 0x80, p ? 0x80 : 0) << i;
        ASSERT_EQ(Ecma130::CheckSector(s.Main, leadOut + i), Ecma130::TSectorCheck::Valid) << i;
    }

    // The disc as cd-info reads its export.
    ASSERT_EQ(Rig.Drive().Disc()->Status(), TDiscStatus::Complete);
    QString error;
    ASSERT_TRUE(Rig.Drive().Disc()->Export(Rig.Path("out.cue"), Rig.Path("out.bin"), {}, &error));
    TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", Rig.Path("out.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString out = QString::fromUtf8(info.Out);
    for (const char* line : {"  1: 00:02:00", "  2: 00:05:50", "  3: 00:09:00", "170: 00:09:60"})
        EXPECT_TRUE(out.contains(line)) << line << "\n" << out.toStdString();
    EXPECT_EQ(out.count(" audio "), 2) << out.toStdString();
    EXPECT_EQ(out.count(" data "), 1) << out.toStdString();
}

// Data tracks from 2,048-, 2,336- and 2,352-byte sectors all reach the disc as sectors a
// reference checker accepts, with the headers of their addresses and the source's data.
TEST_F(RawBurn, DataSectorsFromEverySourceSize) {
    constexpr int Count = 40;
    const QByteArray user = PatternBytes(Count * 2048, 9);
    std::uint8_t sector[Sector];
    auto sectors = [&](Ecma130::TSectorKind kind, int from, int size) {
        QByteArray data;
        for (int i = 0; i < Count; ++i) {
            const std::uint8_t subHeader[4] = {0, 0, 0x08, 0};
            Ecma130::EncodeSector(sector, i, kind,
                                  reinterpret_cast<const std::uint8_t*>(user.constData()) + i * 2048,
                                  subHeader);
            data.append(reinterpret_cast<const char*>(sector) + from, size);
        }
        return data;
    };
    const struct {
        const char* mode;
        int size;
        QByteArray data;
        Ecma130::TSectorKind kind;
    } cases[] = {
        {"Mode1", 2048, user, Ecma130::TSectorKind::Mode1},
        {"Mode2", 2336, sectors(Ecma130::TSectorKind::Mode2Form1, 16, 2336),
         Ecma130::TSectorKind::Mode2Form1},
        {"Mode1", 2352, sectors(Ecma130::TSectorKind::Mode1, 0, Sector), Ecma130::TSectorKind::Mode1},
        {"Mode2", 2352, sectors(Ecma130::TSectorKind::Mode2Form1, 0, Sector),
         Ecma130::TSectorKind::Mode2Form1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.mode).arg(c.size).toStdString());
        Rig.InsertBlankDisc();
        Layout = {ImageTrack(Rig.Path("data.img"), c.mode, c.size, c.data, 150)};
        Burn();
        ASSERT_EQ(Rig.Drive().Disc()->Status(), TDiscStatus::Complete) << Status.LogText().toStdString();
        for (int i = 0; i < Count; ++i) {
            const TStored s = Read(i);
            ASSERT_EQ(Ecma130::CheckSector(s.Main, i), Ecma130::TSectorCheck::Valid) << i;
            ASSERT_EQ(Ecma130::KindOf(s.Main), c.kind);
            const Ecma130::TMsf msf = Ecma130::LbaToMsf(i);
            ASSERT_EQ(Msf(s.Main + 12), QString::asprintf("%02d:%02d:%02d", msf.M, msf.S, msf.F));
            const int at = Ecma130::UserDataOffset(c.kind);
            ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(s.Main) + at, 2048), user.mid(i * 2048, 2048));
        }
        // The pause before the track and the lead-out are generated data sectors of the mode.
        EXPECT_EQ(Ecma130::CheckSector(Read(-1).Main, -1), Ecma130::TSectorCheck::Valid);
        EXPECT_EQ(Ecma130::CheckSector(Read(Count + 10).Main, Count + 10), Ecma130::TSectorCheck::Valid);
    }
}

// The lead-out's P by the last track's mode: clear for 155 (audio), 156 (Mode 1) or 161
// (Mode 2) sectors, then runs of 19 set and 19 clear. The last audio track has P on its
// last 150 sectors.
TEST_F(RawBurn, LeadOutPByMode) {
    const struct {
        const char* mode;
        int size, clear;
    } cases[] = {{"Audio", Sector, 155}, {"Mode1", 2048, 156}, {"Mode2", 2336, 161}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig.InsertBlankDisc();
        Layout = {ImageTrack(Rig.Path("t.img"), c.mode, c.size, PatternBytes(200 * c.size, 1), 150)};
        Burn();
        ASSERT_EQ(Rig.Drive().Disc()->Status(), TDiscStatus::Complete) << Status.LogText().toStdString();
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(Read(i).Q[15] & 0x80, QString(c.mode) == "Audio" && i >= 50 ? 0x80 : 0) << i;
        for (int i = 0; i < 400; ++i) {
            const bool p = i >= c.clear && (i - c.clear) / 19 % 2 == 0;
            ASSERT_EQ(Read(200 + i).Q[15] & 0x80, p ? 0x80 : 0) << i;
        }
    }
}

// Only a lead-in the disc can take is written: a complete disc (FF:FF:FF) ends the burn
// with its line before any write; the accepted range is that of lead-in addresses.
TEST_F(RawBurn, LeadInStartIsChecked) {
    const struct {
        std::int32_t lba;
        bool valid;
    } starts[] = {{-45151, false}, {-45150, true}, {-11634, true}, {-900, true},
                  {-151, true},    {-150, false},  {0, false},     {716730, false}};
    for (const auto& s : starts)
        EXPECT_EQ(LeadInStartValid(s.lba), s.valid) << s.lba;

    Layout = {ImageTrack(Rig.Path("a.pcm"), "Audio", Sector, PatternBytes(10 * Sector, 1), 150)};
    Rig.InsertPressedDisc();
    Burn();
    EXPECT_TRUE(Status.FReadFailed);
    EXPECT_TRUE(Status.LogLines().contains("Thread1: Error - the disc reports no lead-in to write (start LBA "
                                           "716730); a raw burn needs a blank disc"))
        << Status.LogText().toStdString();
    EXPECT_FALSE(Producer->WriterStarted());
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
}

// The standard lead-in from -11,634: 11,484 lead-in sectors and 6,750 lead-out sectors
// join the writer's total. In debug the recorder hears neither MODE SELECT nor WRITE.
TEST_F(RawBurnStandardLeadIn, LeadInArithmeticInDebug) {
    Layout = {ImageTrack(Rig.Path("a.pcm"), "Audio", Sector, PatternBytes(30 * Sector, 1), 150)};
    Layout[0].Postgap = 20;
    Burn(true);
    EXPECT_FALSE(Status.FReadFailed || Status.FWriteFailed) << Status.LogText().toStdString();
    EXPECT_TRUE(Status.LogLines().contains("Thread1: Start LBA is -11634"));
    EXPECT_TRUE(Status.LogLines().contains("Thread1: Processing Track 1 Postgap [20 Sectors]"));
    EXPECT_EQ(Producer->LeadInSectors(), 11484);
    EXPECT_EQ(Producer->WriterTotal(), 150 + 30 + 20 + 11484 + 6750);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpModeSelect), 0);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
    EXPECT_TRUE(Status.FWriterDone); // the writer took every sector and ended
}
