// The MMC routines as the emulated recorder receives them: command bytes, directions and
// lengths, how often a failing command is sent, the busy and becoming-ready retries, the
// write parameters page and the parsed answers.

#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(MMCCommands, SendTheirCommandBytesDirectionsAndLengths) {
    TBurnRig rig;
    TFakeSleeper sleeper;
    TScriptedDialogs dialogs;
    const Byte ha = rig.Record().HostAdapter, t = rig.Record().Target;
    std::vector<std::uint8_t> buffer(8192);
    TSCSIStatus s;
    // Two raw blocks of 2352 bytes from block -150, the start of the pause before block 0. As a
    // 32-bit number -150 is 0xFFFFFF6A, the FF FF FF 6A in the two write rows below.
    TPacket packet{buffer.data(), 2 * 2352, 2, -150};
    const TDriveData& drive = rig.Record();
    using D = TScsiCommand::TDirection;
    struct TRow {
        const char* Name;
        std::function<void()> Call;
        const char* Cdb;
        D Direction;
        std::uint32_t Length;
    };
    // Some bytes worked out: Mode Sense byte 2 is 0x80 + page 0x2A = 0xAA; the contents length 04
    // 00 is 1024; the write parameters length 3C is 8 header bytes + 52 page bytes = 60; the write
    // speed 21 00 is 8448. Asking Read CD for raw Mode1 data turns byte 9 from 10 into F8. The
    // format of a contents read is in byte 2, but for a legacy read it moves to the top two bits
    // of the last byte, as in 40.
    const TRow rows[] = {
        {"TestUnitReady", [&] { TestUnitReady(ha, t); }, "00 00 00 00 00 00", D::None, 0},
        {"AllowMediumRemoval", [&] { AllowMediumRemoval(ha, t); }, "1E 00 00 00 00 00", D::None, 0},
        {"Inquiry", [&] { Inquiry(ha, t, buffer.data(), 36); }, "12 00 00 00 24 00", D::In, 36},
        {"ModeSense", [&] { ModeSense(ha, t, 0x80, s, 255, buffer.data(), 0x2A); },
         "5A 00 AA 00 00 00 00 00 FF 00", D::In, 255},
        {"ReadDiscInformation",
         [&] {
             TDiscInformation info;
             ReadDiscInformation(ha, t, info);
         },
         "51 00 00 00 00 00 00 00 64 00", D::In, 100},
        {"ReadTrackInformation",
         [&] {
             TTrackInformation info;
             ReadTrackInformation(ha, t, 255, info);
         },
         "52 01 00 00 00 FF 00 00 64 00", D::In, 100},
        {"ReadCD audio", [&] { ReadCD(ha, t, "Audio", s, 2 * 2368, buffer.data(), 2, 16, 2, true); },
         "BE 00 00 00 00 10 00 00 02 10 02 00", D::In, 2 * 2368},
        {"ReadCD raw data", [&] { ReadCD(ha, t, "Mode1", s, 2352, buffer.data(), 1, 0x01020304, 0, true); },
         "BE 00 01 02 03 04 00 00 01 F8 00 00", D::In, 2352},
        {"ReadCD Mode2", [&] { ReadCD(ha, t, "Mode2", s, 2432, buffer.data(), 1, -1, 1, false); },
         "BE 00 FF FF FF FF 00 00 01 58 01 00", D::In, 2432},
        {"ReadCD Mode1", [&] { ReadCD(ha, t, "Mode1", s, 2048, buffer.data(), 1, 0, 0, false); },
         "BE 00 00 00 00 00 00 00 01 10 00 00", D::In, 2048},
        {"ReadTOC", [&] { ReadTOC(ha, t, "tocFull", 1, s, buffer.data(), false, true); },
         "43 02 02 00 00 00 01 04 00 00", D::In, 1024},
        {"ReadTOC atip", [&] { ReadTOC(ha, t, "ATIP", 0, s, buffer.data(), false, false); },
         "43 00 04 00 00 00 00 04 00 00", D::In, 1024},
        {"ReadTOC legacy", [&] { ReadTOC(ha, t, "SessionInfo", 0, s, buffer.data(), true, false); },
         "43 00 00 00 00 00 00 04 00 40", D::In, 1024},
        {"setwriteparams", [&] { setwriteparams(drive, 2, "Audio", "CD-DA or CD-ROM", true, false); },
         "55 10 00 00 00 00 00 00 3C 00", D::Out, 60},
        {"SendCueSheet", [&] { SendCueSheet(ha, t, buffer.data(), s, 40); }, "5D 00 00 00 00 00 00 00 28 00",
         D::Out, 40},
        {"SendOPC", [&] { SendOPC(ha, t, s); }, "54 01 00 00 00 00 00 00 00 00", D::None, 0},
        {"SetCDSpeed", [&] { SetCDSpeed(ha, t, 0xFFFF, s, 8448); }, "BB 00 FF FF 21 00 00 00 00 00 00 00",
         D::None, 0},
        {"StartStopUnit", [&] { StartStopUnit(ha, t, "Load"); }, "1B 00 00 00 03 00", D::None, 0},
        {"SynchronizeCache", [&] { SynchronizeCache(ha, t, s); }, "35 00 00 00 00 00 00 00 00 00", D::None,
         0},
        {"CloseSession", [&] { CloseSession(ha, t, s); }, "5B 00 02 00 00 00 00 00 00 00", D::None, 0},
        {"WritePacket10", [&] { WritePacket10(ha, t, packet, s); }, "2A 00 FF FF FF 6A 00 00 02 00", D::Out,
         4704},
        {"WritePacket12", [&] { WritePacket12(ha, t, packet, s); }, "AA 00 FF FF FF 6A 00 00 00 02 00 00",
         D::Out, 4704},
    };
    for (const TRow& row : rows) {
        // Clearing per row makes entries[0] the row's own first command. Later entries are not
        // looked at, so this test does not notice repeats; the repeat counts have a test of their
        // own.
        rig.Drive().Log().Clear();
        row.Call();
        auto entries = rig.Drive().Log().Entries();
        ASSERT_FALSE(entries.empty()) << row.Name;
        EXPECT_EQ(entries[0].Cdb.toHex(' ').toUpper(), Hex(row.Cdb).toHex(' ').toUpper()) << row.Name;
        EXPECT_EQ(entries[0].Direction, row.Direction) << row.Name;
        EXPECT_EQ(entries[0].Length, row.Length) << row.Name;
    }
}

TEST(MMCCommands, LegacyTableOfContentsRefusesPmaAndAtipYetSends) {
    TBurnRig rig;
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    std::uint8_t buffer[ReadTOCLength];
    TSCSIStatus s;
    rig.Drive().Log().Clear();
    ReadTOC(rig.Record().HostAdapter, rig.Record().Target, "pma", 0, s, buffer, true, false);
    EXPECT_EQ(dialogs.Texts(), QStringList{"PMA or ATIP Read TOC command not supported on legacy devices"});
    ASSERT_EQ(rig.Drive().Log().Entries().size(), 1u);
    // The message does not stop the command. It goes out with a zero last byte, so the drive
    // receives a plain contents request, unlike the legacy session request above, which ends in
    // 40.
    EXPECT_EQ(rig.Drive().Log().Entries()[0].Cdb, Hex("43 00 00 00 00 00 00 04 00 00"));
}

TEST(MMCCommands, IllegalWordsAndOversizedSensesAreReported) {
    TBurnRig rig;
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    const Byte ha = rig.Record().HostAdapter, t = rig.Record().Target;
    rig.Drive().Log().Clear();
    EXPECT_EQ(StartStopUnit(ha, t, "eject"), 1); // words are matched exactly
    EXPECT_TRUE(rig.Drive().Log().Entries().empty());
    // The 0xEE filling marks untouched bytes. Without it, the zero expected at byte 299 could not
    // be told from a buffer that started out as zeros. The oversized length brings a warning, yet
    // the command is sent once and succeeds.
    std::vector<std::uint8_t> buffer(300, 0xEE);
    EXPECT_EQ(ModeSenseChecked(ha, t, 0x80, 300, buffer.data(), 0x2A), 0);
    EXPECT_EQ(rig.Drive().Log().CountOf(0x5A), 1);
    EXPECT_EQ(buffer[299], 0); // zeroed before the answer
    ASSERT_EQ(dialogs.Texts().size(), 2);
    EXPECT_EQ(dialogs.Texts()[1], "Warning!  Mode Sense input buffer exceeds 255 bytes");
}

// Every routine against a drive that refuses everything: how often each is sent, with
// 250 ms between tries and nothing else slept.
TEST(MMCCommands, RepeatAFailedCommandTheirNumberOfTimes) {
    TBurnRig rig;
    TFakeSleeper sleeper;
    const Byte ha = rig.Record().HostAdapter, t = rig.Record().Target;
    std::vector<std::uint8_t> buffer(8192);
    TSCSIStatus s;
    TPacket packet{buffer.data(), 2352, 1, 0};
    const TDriveData& drive = rig.Record();
    struct TRow {
        const char* Name;
        std::uint8_t Opcode;
        std::function<Byte()> Call;
        // Tries in total, the first included, so the pauses between them number Sends - 1.
        int Sends;
    };
    // SynchronizeCache stands out with nine sends, thus 8 x 250 ms = 2 seconds of pretended
    // waiting, while ReadCD and the write packets get a single try.
    const TRow rows[] = {
        {"TestUnitReady", 0x00, [&] { return TestUnitReady(ha, t); }, 3},
        {"AllowMediumRemoval", 0x1E, [&] { return AllowMediumRemoval(ha, t); }, 3},
        {"Inquiry", 0x12, [&] { return Inquiry(ha, t, buffer.data(), 36); }, 1},
        {"ModeSense", 0x5A, [&] { return ModeSense(ha, t, 0x80, s, 255, buffer.data(), 0x2A); }, 1},
        {"ReadDiscInformation", 0x51,
         [&] {
             TDiscInformation i;
             return ReadDiscInformation(ha, t, i);
         },
         3},
        {"ReadTrackInformation", 0x52,
         [&] {
             TTrackInformation i;
             return ReadTrackInformation(ha, t, 1, i);
         },
         3},
        {"ReadCD", 0xBE, [&] { return ReadCD(ha, t, "Audio", s, 2352, buffer.data(), 1, 0, 0, false); }, 1},
        {"ReadTOC", 0x43, [&] { return ReadTOC(ha, t, "TOC", 0, s, buffer.data(), false, false); }, 1},
        {"setwriteparams", 0x55, [&] { return setwriteparams(drive, 2, "Audio", "CD-DA or CD-ROM", 1, 0); },
         1},
        {"SendCueSheet", 0x5D, [&] { return SendCueSheet(ha, t, buffer.data(), s, 16); }, 1},
        {"SendOPC", 0x54, [&] { return SendOPC(ha, t, s); }, 3},
        {"SetCDSpeed", 0xBB, [&] { return SetCDSpeed(ha, t, 0xFFFF, s, 0xFFFF); }, 3},
        {"StartStopUnit", 0x1B, [&] { return StartStopUnit(ha, t, "Start"); }, 3},
        {"SynchronizeCache", 0x35, [&] { return SynchronizeCache(ha, t, s); }, 9},
        {"CloseSession", 0x5B, [&] { return CloseSession(ha, t, s); }, 3},
        {"WritePacket10", 0x2A, [&] { return WritePacket10(ha, t, packet, s); }, 1},
        {"WritePacket12", 0xAA, [&] { return WritePacket12(ha, t, packet, s); }, 1},
    };
    for (const TRow& row : rows) {
        rig.Drive().Faults().Clear();
        // Illegal request (05/24/00) is a sense the transport does not retry by itself, so the
        // count shows the routine's own tries. The -1 keeps the fault in force for the whole row;
        // a limited count could let a later try succeed.
        rig.Drive().Faults().Add({row.Opcode, TFault::CheckCondition, {0x05, 0x24, 0x00}, 0, -1});
        rig.Drive().Log().Clear();
        sleeper.Reset();
        EXPECT_EQ(row.Call(), 1) << row.Name;
        EXPECT_EQ(rig.Drive().Log().CountOf(row.Opcode), row.Sends) << row.Name;
        EXPECT_EQ(sleeper.SleepsOf(250), std::uint64_t(row.Sends - 1)) << row.Name;
        // Equal to the 250 ms count, which rules out sleeps of another length, such as the 100 ms
        // busy wait.
        EXPECT_EQ(sleeper.Sleeps(), std::uint64_t(row.Sends - 1)) << row.Name;
    }
    rig.Drive().Faults().Clear();
    rig.Drive().Faults().Add({0x35, TFault::CheckCondition, {0x03, 0x0C, 0x09}, 0, -1});
    EXPECT_EQ(SynchronizeCache(ha, t, s), 1);
    EXPECT_EQ(StatusText(s), "WRITE ERROR - LOSS OF STREAMING ($03/$0C/$09)");
}

TEST(MMCCommands, RetryOnlyWhileTheDriveIsBusyOrBecomingReady) {
    TBurnRig rig;
    TFakeSleeper sleeper;
    const Byte ha = rig.Record().HostAdapter, t = rig.Record().Target;
    std::uint8_t buffer[36];
    struct TRow {
        TFault::TKind Kind;
        TSense Sense;
        bool Retried;
    };
    // A busy status, not ready with code 04, and 06/2E are waited out. No medium (02/3A), a
    // changed medium (06/28), a reset (06/29) and a bad field (05/24) go straight back to the
    // caller; a retry at this level would hide a disc change from it.
    const TRow rows[] = {
        {TFault::Busy, {}, true},
        {TFault::CheckCondition, {0x02, 0x04, 0x00}, true},
        {TFault::CheckCondition, {0x02, 0x04, 0x01}, true},
        {TFault::CheckCondition, {0x02, 0x04, 0x08}, true},
        {TFault::CheckCondition, {0x06, 0x2E, 0x00}, true},
        {TFault::CheckCondition, {0x02, 0x3A, 0x00}, false},
        {TFault::CheckCondition, {0x06, 0x28, 0x00}, false},
        {TFault::CheckCondition, {0x06, 0x29, 0x00}, false},
        {TFault::CheckCondition, {0x05, 0x24, 0x00}, false},
    };
    for (const TRow& row : rows) {
        rig.Drive().Faults().Clear();
        // Two faults, then normal answers: a retried kind takes 3 sends and 2 pauses of 100 ms and
        // succeeds, while the others fail on the first send. Inquiry is used because it makes no
        // repeats of its own, so further sends come from the layer below.
        rig.Drive().Faults().Add({0x12, row.Kind, row.Sense, 0, 2});
        rig.Drive().Log().Clear();
        sleeper.Reset();
        EXPECT_EQ(Inquiry(ha, t, buffer, 36), row.Retried ? 0 : 1) << int(row.Sense.Asc);
        EXPECT_EQ(rig.Drive().Log().CountOf(0x12), row.Retried ? 3 : 1) << int(row.Sense.Asc);
        EXPECT_EQ(sleeper.SleepsOf(100), row.Retried ? 2u : 0u) << int(row.Sense.Asc);
    }
    // A failure leaves its outcome; a success leaves all zero.
    TSCSIStatus status;
    rig.Drive().Faults().Clear();
    rig.Drive().Faults().Add({0x54, TFault::CheckCondition, {0x03, 0x73, 0x03}, 0, 1});
    TASPIRequest request;
    request.HostAdapter = ha;
    request.Target = t;
    request.CDBLength = 10;
    request.CDB[0] = 0x54;
    EXPECT_EQ(SendSCSIRequest(request, status), 1);
    EXPECT_EQ(status, (TSCSIStatus{SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0x03, 0x73, 0x03}));
    // Reuses the request and the filled status, so the zeros below show that a success wipes the
    // sense left by the failure.
    EXPECT_EQ(SendSCSIRequest(request, status), 0);
    EXPECT_EQ(status, TSCSIStatus{});
}

TEST(MMCCommands, ADriveBusyForeverIsAskedThreeThousandAndOneTimes) {
    TBurnRig rig;
    TFakeSleeper sleeper;
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    rig.Drive().Faults().Add({0x12, TFault::Busy, {}, 0, -1});
    rig.Drive().Log().Clear();
    std::uint8_t buffer[36];
    EXPECT_EQ(Inquiry(rig.Record().HostAdapter, rig.Record().Target, buffer, 36), 1);
    // One first send plus 3000 retries; at 100 ms each that is 300 seconds, five minutes of
    // waiting that the fake sleeper skips.
    EXPECT_EQ(rig.Drive().Log().CountOf(0x12), 3001);
    EXPECT_EQ(sleeper.SleepsOf(100), 3000u);
    EXPECT_EQ(sleeper.Sleeps(), 3000u);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Operation has timed out"});
}

TEST(MMCCommands, AnInformationAnswerWithoutDataCountsAsAFailedTry) {
    TBurnRig rig;
    TFakeSleeper sleeper;
    const Byte ha = rig.Record().HostAdapter, t = rig.Record().Target;
    TDiscInformation disc;
    // Two empty answers leave the last of the three tries to succeed. With a third one the routine
    // gives up, as the track information does further down.
    rig.Drive().Faults().Add({0x51, TFault::ZeroLength, {}, 0, 2});
    EXPECT_EQ(ReadDiscInformation(ha, t, disc), 0);
    // The log is not cleared first, so this would also count a 0x51 sent while the rig was set up;
    // the same goes for 0x52 below.
    EXPECT_EQ(rig.Drive().Log().CountOf(0x51), 3);
    EXPECT_EQ(disc.DataLength, 32);
    EXPECT_EQ(disc.DiscStatus, 0); // blank
    EXPECT_EQ(disc.Erasable, 0);
    EXPECT_EQ(disc.LastSessionLeadInStart, rig.Drive().Disc()->AtipLeadIn()); // minutes of 90 and above
    EXPECT_EQ(disc.LastPossibleLeadOutStart, rig.Drive().Disc()->LastLeadOut());
    EXPECT_EQ(disc.Raw[0], 0);
    EXPECT_EQ(disc.Raw[1], 32);

    TTrackInformation track;
    rig.Drive().Faults().Add({0x52, TFault::ZeroLength, {}, 0, -1});
    EXPECT_EQ(ReadTrackInformation(ha, t, 255, track), 1);
    EXPECT_EQ(rig.Drive().Log().CountOf(0x52), 3);
    rig.Drive().Faults().Clear();
    ASSERT_EQ(ReadTrackInformation(ha, t, 255, track), 0);
    EXPECT_EQ(track.TrackNumber, 1);
    EXPECT_EQ(track.Blank, 1);
    EXPECT_EQ(track.TrackStartAddress, 0);
    EXPECT_EQ(track.NextWritableAddress, 0);
    // At 75 blocks per second, 300000 blocks are 4000 seconds, or 66 minutes 40 seconds.
    EXPECT_GT(track.FreeBlocks, 300000);
}

// The write parameters page is the drive's own, with the program's choices over it. A
// recorder that reports underrun-free recording keeps it asked for (byte 2 bit 6); that bit
// is the only difference between the two recorders' pages.
TEST(MMCCommands, WriteParametersPageCarriesTheChoices) {
    TScriptedDialogs dialogs;
    struct TRow {
        int Mode;
        const char* Track;
        const char* Disc;
        bool Test, Multi;
        std::uint8_t Byte2, Byte3, Byte4, Byte8;
    };
    // Byte 2 is the write type (mode 2 gives 2, mode 1 gives 3, mode 3 gives 1) plus 0x10 for a
    // test. Byte 3 is 0x04 for a data track plus 0xC0 for multisession. Byte 4 is the block type,
    // 8 for Mode1 and 13 for Mode2 unless the mode is raw, and byte 8 is 0x20 for XA. The third
    // row, a multisession Mode2 burn on an XA disc, therefore gives 0x02, 0xC4, 13 and 0x20.
    const TRow rows[] = {
        {2, "Audio", "CD-DA or CD-ROM", false, false, 0x02, 0x00, 0, 0x00},
        {2, "Mode1", "CD-DA or CD-ROM", true, false, 0x12, 0x04, 8, 0x00},
        {2, "Mode2", "CD-ROM XA", false, true, 0x02, 0xC4, 13, 0x20},
        {1, "Mode1", "CD-DA or CD-ROM", false, false, 0x03, 0x04, 1, 0x00}, // raw: block type 1
        {1, "Audio", "CD-ROM XA", true, true, 0x13, 0xC0, 1, 0x20},
        {3, "Audio", "CD-DA or CD-ROM", true, false, 0x11, 0x00, 0, 0x00},
        {3, "Mode2", "CD-DA or CD-ROM", false, false, 0x01, 0x04, 13, 0x00},
        {3, "M1", "other", false, false, 0x01, 0x04, 8, 0x00}, // unknown names keep the drive's values
    };
    // Per profile, the list each row sent; the last one is for an illegal burning mode.
    std::map<QString, std::vector<QByteArray>> sent;
    for (const QString profile : {"no-underrun-free", "standard"}) {
        TBurnRig rig(profile);
        const TDriveData& drive = rig.Record();
        EXPECT_EQ(drive.BufferUnderrunFree, profile == "standard");
        for (const TRow& row : rows) {
            rig.Drive().Log().Clear();
            EXPECT_EQ(setwriteparams(drive, row.Mode, row.Track, row.Disc, row.Test, row.Multi), 0);
            auto entries = rig.Drive().Log().Entries();
            ASSERT_EQ(entries.size(), 1u);
            sent[profile].push_back(entries[0].Payload);
        }
        dialogs.Clear();
        dialogs.Answer(mrOk);
        rig.Drive().Log().Clear();
        // Mode 4 is reported but the page is still sent, with byte 2 exactly as the drive had it:
        // neither the test bit asked for here nor the 0x40 gets added.
        setwriteparams(drive, 4, "Audio", "CD-DA or CD-ROM", true, false);
        EXPECT_EQ(dialogs.Texts(), QStringList{"Critical error - Illegal burning mode in setwriteparams"});
        ASSERT_EQ(rig.Drive().Log().Entries().size(), 1u);
        sent[profile].push_back(rig.Drive().Log().Entries()[0].Payload);
    }
    // Each profile has one more list than there are rows, for the illegal mode, so the loop runs
    // over the rows and leaves the last entry to the check at the end.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const TRow& row = rows[i];
        SCOPED_TRACE(std::to_string(row.Mode) + " " + row.Track);
        const QByteArray list = sent["no-underrun-free"][i];
        // 8 header bytes + 2 + 0x32 (50) page bytes = 60; the length byte of the page counts
        // neither itself nor the page code before it.
        ASSERT_EQ(list.size(), 60);
        EXPECT_EQ(list.left(8), QByteArray(8, '\0'));
        // This i hides the loop's i: it counts from the start of the page, 8 bytes into the list.
        const auto page = [&](int i) { return std::uint8_t(list[8 + i]); };
        EXPECT_EQ(page(0), 0x05);
        EXPECT_EQ(page(1), 0x32);
        EXPECT_EQ(page(2), row.Byte2);
        EXPECT_EQ(page(3), row.Byte3);
        EXPECT_EQ(page(4), row.Byte4);
        EXPECT_EQ(page(8), row.Byte8);
        EXPECT_EQ(list.mid(8 + 10, 4), QByteArray(4, '\0'));
        EXPECT_EQ(page(14), 0);
        // Bytes 14 and 15 are one big-endian number, 150 blocks, which is a two-second pause at 75
        // blocks per second.
        EXPECT_EQ(page(15), 150);
        EXPECT_EQ(list.mid(8 + 16), QByteArray(60 - 24, '\0'));
        QByteArray protectedList = list;
        // Changes page byte 2 alone, for example 0x12 into 0x52, before the whole lists are
        // compared, so a difference elsewhere would fail.
        protectedList[8 + 2] = char(row.Byte2 | 0x40);
        EXPECT_EQ(sent["standard"][i], protectedList);
    }
    // An illegal burning mode leaves the drive's own byte as it was, for either recorder.
    for (const auto& [profile, lists] : sent)
        EXPECT_EQ(std::uint8_t(lists.back()[8 + 2]), 0x01) << profile.toStdString();
}

// Two threads sending at once: the transport carries one command at a time.
TEST(MMCCommands, ConcurrentCallersNeverOverlapAtTheDrive) {
    TFakeSleeper sleeper;
    // Declared before the unit so that it is destroyed after it; the image file is still in place
    // while the drive exists.
    QTemporaryDir dir;
    QString error;
    auto bus = TEmulatedBus::FromList("standard/cdr80=" + dir.filePath("a.img") + ";reader", &error);
    ASSERT_TRUE(bus) << error.toStdString();
    TEmulatedBus* emulated = bus.get();
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    TMMCUnit unit(std::move(buses));
    auto work = [](Byte target) {
        std::uint8_t buffer[255];
        TSCSIStatus s;
        for (int i = 0; i < 300; ++i) {
            TestUnitReady(0, target);
            ModeSense(0, target, 0x80, s, sizeof buffer, buffer, 0x2A);
        }
    };
    // Two threads on target 0 and one on target 1, so commands can meet both at one drive and
    // across two drives.
    std::thread first(work, 0), second(work, 1), third(work, 0);
    // Joining comes before the counters are read and before the unit is destroyed; a std::thread
    // still joinable at its destruction ends the program.
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(emulated->OverlapViolations(), 0);
    // 2 threads x 300 rounds = 600. More would mean that a failed command had been repeated.
    EXPECT_EQ(emulated->Drive(0, 0)->Log().CountOf(0x00), 600);
}

} // namespace
