/*
 * The bus is tested as a host sees it: which adapter and target answer, what happens when commands
 * overlap or hang, and how a textual drive list becomes a set of drives. Faults are queued on a
 * drive before the command they affect is sent. The sheet test compares whole discs, read through
 * the bus, with reference images and track lists made by external tools.
 */
#include "DriveCommands.h"

#include "platform/aspi/EmulatedBus.h"
#include "support/CueSheets.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

TEST(EmulatedBus, TargetsDecoysAndAbsentDevices) {
    TEmulatedBus bus(2);
    bus.Attach(0, 1, std::make_shared<TEmulatedDrive>(*ProfileByName("standard")));
    bus.Attach(1, 3, std::make_shared<TEmulatedDrive>(*ProfileByName("disk")));
    EXPECT_EQ(2, bus.AdapterCount());
    // Byte 0 of the answer is the device type: 5 for a CD drive, 0 for a disk.
    const std::initializer_list<std::uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0};
    EXPECT_EQ(0x05, Send(bus, inquiry, 36, {}, 0, 1).Data.at(0));
    EXPECT_EQ(0x00, Send(bus, inquiry, 36, {}, 1, 3).Data.at(0));
    // Adapter 0 exists but has nothing at target 0, while adapter 2 is beyond the two that exist,
    // so the two errors differ.
    EXPECT_EQ(SS_NO_DEVICE, Send(bus, inquiry, 36, {}, 0, 0).RequestStatus);
    EXPECT_EQ(SS_INVALID_HA, Send(bus, inquiry, 36, {}, 2, 0).RequestStatus);

    const TReply busy = [&] {
        // The fault is keyed to opcode 0x00, TEST UNIT READY, and has to be in place before that
        // command is sent.
        bus.Drive(0, 1)->Faults().Add(TFault::Of(0x00, TFault::Busy));
        return Send(bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 1);
    }();
    EXPECT_EQ(SS_ERR, busy.RequestStatus);
    EXPECT_EQ(STATUS_BUSY, busy.TargetStatus);
    EXPECT_EQ(0, bus.OverlapViolations());
}

TEST(EmulatedBus, OverlappingCommandsAreCountedAndHangsAreReleased) {
    TEmulatedBus bus;
    bus.Attach(0, 0, std::make_shared<TEmulatedDrive>(*ProfileByName("standard")));
    TEmulatedDrive& drive = *bus.Drive(0, 0);
    drive.Faults().Add(TFault::Of(0x00, TFault::Hang));
    TReply held;
    std::thread worker([&] { held = Send(bus, {0, 0, 0, 0, 0, 0}); });
    // Without this wait the INQUIRY could finish before the worker's command had begun, and no
    // overlap would be counted.
    while (!drive.Faults().Hanging())
        std::this_thread::yield();
    // The overlap is counted but not refused: the second command completes while the first is
    // still held.
    EXPECT_TRUE(Send(bus, {0x12, 0, 0, 0, 36, 0}, 36).Good());
    EXPECT_EQ(1, bus.OverlapViolations());
    drive.Faults().ReleaseHang();
    // The worker writes held, so it may be read only after the join.
    worker.join();
    EXPECT_EQ((TSense{2, 0x3A, 1}), held.Sense) << "the held command then runs";

    // A hang nobody releases ends at the command's time-out.
    drive.Faults().Add(TFault::Of(0x00, TFault::Hang));
    std::vector<std::uint8_t> buffer;
    // Send offers no time-out, so the command is built by hand. Nothing else runs here to release
    // the hang; only the 1 ms limit ends it.
    TScsiCommand c = MakeCommand({0, 0, 0, 0, 0, 0}, 0, {}, buffer);
    c.TimeoutMs = 1;
    bus.Execute(c);
    EXPECT_EQ(HASTAT_COMMAND_TIMEOUT, c.HostAdapterStatus);
    // The three entries are the released command, the INQUIRY and the command that timed out, so a
    // timed-out command is logged too.
    EXPECT_EQ(3u, drive.Log().Entries().size());
}

TEST(EmulatedBus, DriveListFromTheEnvironment) {
    QTemporaryDir dir;
    const QString disc = dir.filePath("burn.disc");
    QString error;
    // Entries become targets 0 to 3 of adapter 0 in list order, and blanks around them are
    // ignored. A name after the slash selects the medium, and a path after the equals sign names
    // the disc file.
    auto bus = TEmulatedBus::FromList(
        QString(" standard=%1 ; reader ; disk ; mmc3/cdr74=%2").arg(disc, dir.filePath("b")), &error);
    ASSERT_TRUE(bus) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(disc)) << "a blank disc file is created";
    EXPECT_TRUE(Send(*bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 0).Good());
    EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 1).Sense);
    EXPECT_EQ(0x00, Send(*bus, {0x12, 0, 0, 0, 36, 0}, 36, {}, 0, 2).Data.at(0));
    EXPECT_EQ(TMedium::CdR74, bus->Drive(0, 3)->Disc()->Medium());

    struct TCase {
        const char* List;
        const char* Message;
    };
    // A wrong profile or medium name rejects the whole list: no bus is returned and only the error
    // text tells why.
    for (const TCase& c : {TCase{"burner=x", "unknown drive profile \"burner\""},
                           TCase{"standard/dvd=x", "unknown medium \"dvd\""}}) {
        EXPECT_FALSE(TEmulatedBus::FromList(c.List, &error));
        EXPECT_TRUE(error.contains(c.Message)) << error.toStdString();
    }
    // A disc that cannot be used leaves its drive on the bus with an empty tray, and says why.
    QStringList warnings;
    auto withoutDisc = TEmulatedBus::FromList("reader=/nonexistent/album.cue", &error, &warnings);
    ASSERT_TRUE(withoutDisc);
    EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*withoutDisc, {0, 0, 0, 0, 0, 0}).Sense);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(
        "/nonexistent/album.cue: The sheet cannot be read; its drive here shows an empty tray"))
        << warnings[0].toStdString();
}

// CUE sheets as other programs write them, in a reader= drive: the table of contents is the
// one cd-info reads from the same disc as one BIN, and every sector of the disc reads as
// that BIN's. A sheet that is no disc leaves the tray empty and says which line and why.
TEST(EmulatedBus, SheetsAsOtherProgramsWriteThem) {
    if (!HaveSheetTools())
        GTEST_SKIP() << "sox, cd-info or genisoimage missing";
    QTemporaryDir dir;
    for (const TSheetCase& c : MakeSheetTable(dir.path())) {
        SCOPED_TRACE(c.Name.toStdString());
        QString error;
        QStringList warnings;
        const auto bus = TEmulatedBus::FromList("reader=" + c.Cue, &error, &warnings);
        ASSERT_TRUE(bus) << error.toStdString();
        EXPECT_EQ(warnings, QStringList());
        const TReply toc = Send(*bus, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
        ASSERT_TRUE(toc.Good());
        // The answer has 4 header bytes and 8 per track, plus one more descriptor for the
        // lead-out: three tracks make 36 bytes.
        ASSERT_EQ(toc.Data.size(), 4 + 8 * (c.Toc.Tracks.size() + 1));
        for (std::size_t i = 0; i < c.Toc.Tracks.size(); ++i) {
            const TCdInfoTrack& t = c.Toc.Tracks[i];
            const std::uint8_t* e = toc.Data.data() + 4 + 8 * i;
            EXPECT_EQ(e[2], t.Number);
            EXPECT_EQ(Be32(toc.Data, 4 + 8 * i + 4), t.Lsn) << "track " << t.Number;
            // The low bits of the control field are flags: 4 marks a data track, 2 permits copying
            // and 1 means pre-emphasis.
            EXPECT_EQ(!(e[1] & 0x04), t.Audio) << "track " << t.Number;
            EXPECT_EQ(bool(e[1] & 0x02), t.Copy) << "track " << t.Number;
            EXPECT_EQ(bool(e[1] & 0x01), t.PreEmphasis) << "track " << t.Number;
        }
        EXPECT_EQ(Be32(toc.Data, toc.Data.size() - 4), c.Toc.LeadOut);
        QByteArray disc;
        // The disc is read 100 sectors at a time and the last read is cut to fit: a lead-out at
        // 250 gives 100, 100 and 50. The count therefore fits in one byte of the command.
        for (std::int32_t lba = 0; lba < c.Toc.LeadOut; lba += 100) {
            const int n = std::min(100, c.Toc.LeadOut - lba);
            const TReply read =
                Send(*bus, {0xBE, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, B(n, 0), 0xF8, 0, 0},
                     std::uint32_t(n) * 2352);
            ASSERT_TRUE(read.Good()) << lba;
            disc.append(reinterpret_cast<const char*>(read.Data.data()), qsizetype(read.Data.size()));
        }
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both disc images.
        EXPECT_TRUE(disc == c.Disc);
    }
    for (const TRefusedSheet& r : MakeRefusedSheets(dir.path())) {
        SCOPED_TRACE(r.Name.toStdString());
        QString error;
        QStringList warnings;
        const auto bus = TEmulatedBus::FromList("reader=" + r.Cue, &error, &warnings);
        ASSERT_TRUE(bus);
        EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*bus, {0, 0, 0, 0, 0, 0}).Sense);
        // This must stop the test when the list is empty, because the first warning is read next.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(
            QString("TARNWICK_EMULATED_DRIVES: %1, line %2: %3").arg(r.Cue).arg(r.Line).arg(r.Reason)))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].endsWith("; its drive here shows an empty tray"))
            << warnings[0].toStdString();
    }
}
