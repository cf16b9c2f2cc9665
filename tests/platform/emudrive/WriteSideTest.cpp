// Writing discs with the emulated recorder: session-at-once, raw disc-at-once and
// track-at-once, driven by hand-built command sequences and checked with outside tools.
#include "DiscFixtures.h"
#include "DriveCommands.h"

#include "platform/emudrive/EmulatedDrive.h"
#include "support/FakeSleeper.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// Burns discs through the emulated drive and checks both the sense of the commands and the disc
// that results. A test inserts a disc, sets the write mode with Select, writes blocks in ascending
// address order and ends with Sync; session-at-once also needs a cue sheet before the first write,
// and track-at-once a CloseSession before there is a table of contents. Refused commands are mixed
// in ahead of good ones, which shows that a refusal leaves the next address where it was. Finished
// discs are exported for outside tools or reopened from their disc file where a test checks what
// was kept.
const TSense NoSenseAfterWrite{0, 0, 0};
using TEntry = std::array<std::uint8_t, 8>;
using TBytes = std::vector<std::uint8_t>;

// Takes a block address and stores it as binary minutes, seconds and frames, so -150 gives the
// 00:00:00 that the lead-in entry needs. An invalid time such as second 60 cannot be made this
// way; that case edits the bytes by hand.
TEntry Entry(std::uint8_t ctlAdr, std::uint8_t track, std::uint8_t index, std::uint8_t form,
             std::int32_t lba) {
    const TMsf m = LbaToMsf(lba);
    return {ctlAdr, track, index, form, 0, B(m.M, 0), B(m.S, 0), B(m.F, 0)};
}

TBytes Sheet(const std::vector<TEntry>& entries) {
    TBytes sheet;
    for (const TEntry& e : entries)
        sheet.insert(sheet.end(), e.begin(), e.end());
    return sheet;
}

TReply SendCueSheet(TEmulatedDrive& drive, const TBytes& sheet) {
    const auto n = static_cast<std::uint32_t>(sheet.size());
    return Send(drive, {0x5D, 0, 0, 0, 0, 0, B(n, 16), B(n, 8), B(n, 0), 0}, 0,
                sheet.empty() ? TBytes(1, 0) : sheet);
}

// A path makes the disc live in that file, so a test can remove the disc and open it again; tests
// that do not need this leave the path out.
std::unique_ptr<TEmulatedDrive> BlankDrive(const QString& path = {}, const char* profile = "standard") {
    auto drive = std::make_unique<TEmulatedDrive>(*ProfileByName(profile));
    drive->InsertDisc(TDisc::Recordable(TMedium::CdR80, path, nullptr));
    return drive;
}

// The example sheet: two audio tracks of 1,000 and 2,000 blocks, the first with a pregap.
std::vector<TEntry> ExampleSheet() {
    // Each row is control and ADR, track, index, form, a zero, then minute, second and frame. The
    // times include the 150-frame offset: 00:02:00 is block 0, 00:15:25 is 1150 - 150 = 1000 and
    // 00:42:00 is 3150 - 150 = 3000.
    return {{0x01, 0x00, 0x00, 0x01, 0x00, 0, 0, 0},
            {0x01, 0x01, 0x00, 0x00, 0x00, 0, 0, 0},
            {0x01, 0x01, 0x01, 0x00, 0x00, 0, 2, 0},
            {0x01, 0x02, 0x01, 0x00, 0x00, 0, 15, 25},
            {0x01, 0xAA, 0x01, 0x01, 0x00, 0, 42, 0}};
}

} // namespace

// The drive times the gaps between writes on the runtime's clock: here a virtual one, which
// stands still, so that no write meets an empty buffer.
class EmulatedDriveWriting : public ::testing::Test {
protected:
    // As a fixture member it outlives the drives, which are locals of the test body. Only the gap
    // test moves it on, with Sleep.
    TFakeSleeper Sleeper;
};

TEST_F(EmulatedDriveWriting, CueSheetsAreCheckedLikeRealDrives) {
    {
        auto drive = BlankDrive();
        Select(*drive, 0x02, 0x00, 0x00);
        const TBytes example = Sheet(ExampleSheet());
        ASSERT_EQ(40u, example.size());
        EXPECT_TRUE(SendCueSheet(*drive, example).Good());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(example.data()), 40), drive->Disc()->CueSheet());
    }
    struct TCase {
        const char* Name;
        std::function<void(std::vector<TEntry>&)> Change;
    };
    // Each case breaks the valid example in one way, so that a refusal points to that rule. Time
    // going back, for instance, turns 00:15:25 into 00:01:25, before track 1's 00:02:00, and two
    // entries at one time sets it to exactly 00:02:00.
    const TCase cases[] = {
        {"only two entries", [](auto& s) { s.erase(s.begin() + 1, s.begin() + 4); }},
        {"lead-in not track 0", [](auto& s) { s[0][1] = 1; }},
        {"lead-in with a host form", [](auto& s) { s[0][3] = 0x00; }},
        {"lead-in not at 00:00:00", [](auto& s) { s[0][6] = 1; }},
        {"lead-out at index 0", [](auto& s) { s[4][2] = 0; }},
        {"no lead-out", [](auto& s) { s.pop_back(); }},
        {"track numbers skip", [](auto& s) { s[3][1] = 3; }},
        {"a track starting at index 2", [](auto& s) { s[3][2] = 2; }},
        {"index 0 after index 1", [](auto& s) { std::swap(s[1], s[2]); }},
        {"time going back", [](auto& s) { s[3][6] = 1; }},
        {"two entries at one time", [](auto& s) { s[3][6] = 2, s[3][7] = 0; }},
        {"track 1 before 00:02:00", [](auto& s) { s[2][6] = 1; }},
        {"form changing inside a track", [](auto& s) { s[2][3] = 0x10; }},
        {"control changing inside a track", [](auto& s) { s[2][0] = 0x41; }},
        {"ADR other than 1", [](auto& s) { s[3][0] = 0x02; }},
        {"unknown data form", [](auto& s) { s[3][3] = 0x30; }},
        {"second 60", [](auto& s) { s[4][6] = 60; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto drive = BlankDrive();
        Select(*drive, 0x02, 0x00, 0x00);
        std::vector<TEntry> sheet = ExampleSheet();
        c.Change(sheet);
        EXPECT_EQ((TSense{5, 0x26, 0}), SendCueSheet(*drive, Sheet(sheet)).Sense);
        EXPECT_TRUE(drive->Disc()->CueSheet().isEmpty());
    }
    auto drive = BlankDrive();
    TBytes ragged = Sheet(ExampleSheet());
    ragged.pop_back();
    Select(*drive, 0x02, 0x00, 0x00);
    EXPECT_EQ((TSense{5, 0x26, 0}), SendCueSheet(*drive, ragged).Sense) << "not a multiple of 8";
    // The same drive is switched to track-at-once. The sheet is valid but comes in the wrong mode,
    // hence 2C for a command out of sequence and not 26 for a bad parameter.
    Select(*drive, 0x01, 0x00, 0x00);
    EXPECT_EQ((TSense{5, 0x2C, 0}), SendCueSheet(*drive, Sheet(ExampleSheet())).Sense)
        << "not session-at-once";
    auto small = std::make_unique<TEmulatedDrive>(*ProfileByName("standard"));
    small->InsertDisc(TDisc::Recordable(TMedium::CdR74, {}, nullptr));
    Select(*small, 0x02, 0x00, 0x00);
    std::vector<TEntry> tooLong = ExampleSheet();
    // The last possible lead-out of this disc is 74:59:74, and 337,499 frames less 150 is block
    // 337,349. One block later is refused with 63; that block itself is accepted below.
    tooLong.back() = Entry(0x01, 0xAA, 1, 0x01, 337350);
    EXPECT_EQ((TSense{5, 0x63, 0}), SendCueSheet(*small, Sheet(tooLong)).Sense)
        << "a lead-out past the 74-minute disc's last possible one";
    tooLong.back() = Entry(0x01, 0xAA, 1, 0x01, 337349);
    EXPECT_TRUE(SendCueSheet(*small, Sheet(tooLong)).Good());
    auto written = std::make_unique<TEmulatedDrive>(*ProfileByName("standard"));
    written->InsertDisc(MakeRecordedDisc(TDiscStatus::Appendable));
    Select(*written, 0x02, 0x00, 0x00);
    EXPECT_EQ((TSense{5, 0x2C, 3}), SendCueSheet(*written, Sheet(ExampleSheet())).Sense);
}

TEST_F(EmulatedDriveWriting, SessionAtOnceBurnsAMixedDisc) {
    if (!HaveTool("cd-info") || !HaveTool("isoinfo") || !HaveTool("genisoimage"))
        GTEST_SKIP() << "cd-info, isoinfo or genisoimage missing";
    QTemporaryDir dir;
    const QByteArray iso = MakeIso(dir.path());
    const int n = static_cast<int>(iso.size() / 2048);
    // 450 blocks cover track 2's pregap of 150 and its 300 blocks of program, because in
    // session-at-once the host sends the pregap as well.
    const QByteArray audio = MakeAudio(450, 5);
    // The lead-in and lead-out rows use forms 0x14 and 0x01, for which the host sends nothing: the
    // writes below run from -150 and end just before the lead-out at n + 450.
    const TBytes sheet = Sheet({Entry(0x41, 0, 0, 0x14, -150), Entry(0x41, 1, 0, 0x10, -150),
                                Entry(0x41, 1, 1, 0x10, 0), Entry(0x01, 2, 0, 0x00, n),
                                Entry(0x01, 2, 1, 0x00, n + 150), Entry(0x01, 0xAA, 1, 0x01, n + 450)});
    const QByteArray pregap(150 * 2048, 0);

    for (bool test : {true, false}) {
        SCOPED_TRACE(test ? "test write" : "real write");
        const QString path = dir.filePath(test ? "test.disc" : "sao.disc");
        auto drive = BlankDrive(path);
        // 0x10 on top of write type 2 makes it a test write. Track mode 4 and block type 8
        // describe data blocks of 2048 bytes, yet the audio is sent at 2352: in this mode the cue
        // sheet sets the form of each block.
        Select(*drive, test ? 0x12 : 0x02, 0x04, 0x08);
        ASSERT_TRUE(SendCueSheet(*drive, sheet).Good());

        // Addresses, sizes and spans are checked before anything is stored.
        EXPECT_EQ((TSense{5, 0x21, 2}), Write(*drive, -149, 1, pregap.constData(), 2048).Sense);
        // The first block belongs to the data track's pregap, which takes 2048 bytes a block. Both
        // refusals leave the next address at -150, where the good write starts.
        EXPECT_EQ((TSense{5, 0x64, 0}), Write(*drive, -150, 1, audio.constData(), SectorSize).Sense);
        ASSERT_TRUE(WriteAll(*drive, -150, pregap, 2048, 27));
        // Stops one block early, so that the last data block can be sent together with block n of
        // track 2 in the refused command below.
        ASSERT_TRUE(WriteAll(*drive, 0, iso.left((n - 1) * 2048), 2048, 27));
        const QByteArray span = iso.right(2048) + QByteArray(2048, 0);
        EXPECT_EQ((TSense{5, 0x64, 0}), Write(*drive, n - 1, 2, span.constData(), 2048).Sense)
            << "a command may not span a change of form";
        ASSERT_TRUE(WriteAll(*drive, n - 1, iso.right(2048), 2048));
        drive->Faults().Add(TFault::Error(0x2A, {3, 0x0C, 0x09}).At(n + 100, n + 100));
        // The command covers n to n + 100 and so meets the faulty block at its end. The write that
        // follows starts at n again, so the failed command must not have moved the next address.
        EXPECT_EQ((TSense{3, 0x0C, 9}), Write(*drive, n, 101, audio.constData(), SectorSize).Sense);
        ASSERT_TRUE(WriteAll(*drive, n, audio, SectorSize));
        drive->Faults().Add(TFault::Error(0x35, {2, 0x04, 0x08}, 2));
        EXPECT_EQ((TSense{2, 0x04, 8}), Sync(*drive).Sense) << "long write in progress";
        EXPECT_EQ((TSense{2, 0x04, 8}), Sync(*drive).Sense);
        ASSERT_TRUE(Sync(*drive).Good());

        if (test) {
            EXPECT_EQ(0x00, DiscInfo(*drive).Data.at(2)) << "a test write leaves the disc blank";
            EXPECT_EQ(0, Be32(TrackInfo(*drive).Data, 12));
            EXPECT_EQ((TSense{5, 0x24, 0}), Toc(*drive).Sense);
            continue;
        }
        EXPECT_EQ(0x0E, DiscInfo(*drive).Data.at(2));
        const std::vector<TListedTrack> expected = {
            {1, 0, "data"}, {2, n + 150, "audio"}, {170, n + 450, "leadout"}};
        EXPECT_EQ(expected, TocTracks(*drive));

        // The export as outside tools see it.
        const QString cue = dir.filePath("sao.cue"), bin = dir.filePath("sao.bin");
        QString error;
        ASSERT_TRUE(drive->Disc()->Export(cue, bin, dir.filePath("sao.sub"), &error)) << error.toStdString();
        EXPECT_EQ(expected, CdInfoTracks(cue));
        EXPECT_EQ("EMUDISC", IsoVolumeId(bin, 0, n, dir.path()));
        const QByteArray image = ReadAll(bin);
        // The bin file starts at block 0, without track 1's pregap, so block n is at n * 2352; the
        // audio found there includes track 2's pregap.
        EXPECT_TRUE(image.mid(qint64(n) * SectorSize, audio.size()) == audio) << "audio as sent";
        EXPECT_EQ(image.size() / SectorSize * 96, ReadAll(dir.filePath("sao.sub")).size());

        // The burned disc reads back as a pressed disc, and its disc file keeps it.
        auto reader = std::make_unique<TEmulatedDrive>(*ProfileByName("reader"));
        reader->InsertDisc(TDisc::Pressed(cue, &error));
        EXPECT_EQ(expected, TocTracks(*reader));
        // The drive has to let go of the disc before the same file is opened as a second disc
        // object.
        drive->RemoveDisc();
        std::unique_ptr<TDisc> again = TDisc::Recordable(TMedium::CdR80, path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(TDiscStatus::Complete, again->Status());
        EXPECT_EQ(2u, again->Tracks().size());
    }
}

TEST_F(EmulatedDriveWriting, AnInterruptedSessionAtOnceBurnLeavesADamagedDisc) {
    auto drive = BlankDrive();
    Select(*drive, 0x02, 0x00, 0x00);
    ASSERT_TRUE(SendCueSheet(*drive, Sheet(ExampleSheet())).Good());
    const QByteArray audio = MakeAudio(200, 1);
    // 200 blocks from -150 on end at block 49, far short of the lead-out at 3000 that the cue
    // sheet announced.
    ASSERT_TRUE(WriteAll(*drive, -150, audio, SectorSize));
    EXPECT_EQ(0x05, DiscInfo(*drive).Data.at(2)) << "incomplete while writing";
    // Sync itself succeeds; the loss shows afterwards, as 3/57/0 for the table of contents and as
    // a refusal of block 50, which would have been next.
    ASSERT_TRUE(Sync(*drive).Good());
    EXPECT_EQ(0x05, DiscInfo(*drive).Data.at(2));
    EXPECT_EQ((TSense{3, 0x57, 0}), Toc(*drive).Sense);
    EXPECT_EQ((TSense{5, 0x30, 5}), Write(*drive, 50, 1, audio.constData(), SectorSize).Sense);
}

TEST_F(EmulatedDriveWriting, RawDiscAtOnceDecodesItsLeadIn) {
    if (!HaveTool("cd-info") || !HaveTool("isoinfo") || !HaveTool("genisoimage"))
        GTEST_SKIP() << "cd-info, isoinfo or genisoimage missing";
    QTemporaryDir dir;
    const QByteArray iso = MakeIso(dir.path());
    const int n = static_cast<int>(iso.size() / 2048);
    const QByteArray audio = MakeAudio(300, 2);
    const std::int32_t leadOut = n + 450;

    // Blocks as a raw burner sends them: scrambled data sectors, Q with a zero CRC, P.
    auto block = [&](std::int32_t lba, std::int32_t a2) {
        // Zero-filled, so whatever a branch does not set stays zero: the main channel in the
        // lead-in, in track 2's pregap and in the lead-out, and the CRC in Q bytes 10 and 11.
        QByteArray b(SectorSize + 16, 0);
        auto* s = reinterpret_cast<std::uint8_t*>(b.data());
        std::uint8_t* q = s + SectorSize;
        const auto bcdMsf = [](std::uint8_t* p, std::int32_t frames) {
            p[0] = ToBcd(frames / 4500), p[1] = ToBcd(frames / 75 % 60), p[2] = ToBcd(frames % 75);
        };
        const TMsf abs = LbaToMsf(lba);
        if (lba < -150) {
            // The lead-in: POINT 01, 02, A0, A1, A2, each three times, cycling.
            static const std::uint8_t points[] = {0x01, 0x02, 0xA0, 0xA1, 0xA2};
            // The division by 3 repeats each point three times and the remainder by 5 cycles
            // through them: blocks -900 to -898 carry 01, -897 to -895 carry 02, and 01 returns at
            // -885. The 750 lead-in blocks hold 50 full cycles.
            const std::uint8_t point = points[((lba + 900) / 3) % 5];
            q[0] = point == 0x01 ? 0x41 : 0x01;
            q[2] = point;
            bcdMsf(q + 3, lba + 900);
            if (point == 0x01)
                bcdMsf(q + 7, 150);
            else if (point == 0x02)
                bcdMsf(q + 7, n + 150 + 150);
            else if (point == 0xA0)
                q[7] = 0x01;
            else if (point == 0xA1)
                q[7] = 0x02;
            else
                bcdMsf(q + 7, a2 + 150);
            return b;
        }
        // Includes track 1's pregap from -150 to -1, which is encoded as Mode 1 sectors full of
        // zeros.
        const bool data = lba < n;
        const int track = lba < n ? 1 : lba < leadOut ? 2 : 0xAA;
        const std::int32_t start = track == 1 ? 0 : track == 2 ? n + 150 : leadOut;
        const bool pause = lba < start || track == 0xAA;
        if (data) {
            const std::vector<std::uint8_t> zeros(2048, 0);
            EncodeSector(s, lba, TSectorKind::Mode1,
                         lba >= 0 ? reinterpret_cast<const std::uint8_t*>(iso.constData()) + lba * 2048
                                  : zeros.data());
            Scramble(s);
        } else if (track == 2 && lba >= start) {
            std::memcpy(s, audio.constData() + qint64(lba - start) * SectorSize, SectorSize);
        }
        q[0] = data ? 0x41 : 0x01;
        q[1] = track == 0xAA ? 0xAA : ToBcd(track);
        // Index 0 is for pauses before a track; the lead-out has index 1 although P is set there
        // as well.
        q[2] = pause && track != 0xAA ? 0 : 1;
        // Counts down to the track start and up from it: one block before start gives 00:00:01 and
        // the start itself 00:00:00.
        bcdMsf(q + 3, lba < start ? start - lba : lba - start);
        q[7] = ToBcd(abs.M), q[8] = ToBcd(abs.S), q[9] = ToBcd(abs.F);
        q[15] = pause ? 0x80 : 0;
        return b;
    };
    // a2 is the lead-out address announced in the lead-in and end is where writing stops, so a
    // caller can make the two disagree or stop early. The result is false at the first failed
    // write and otherwise that of Sync, which says nothing about whether the disc came out whole.
    auto burn = [&](TEmulatedDrive& drive, std::int32_t a2, std::int32_t end, std::uint8_t writeType = 0x03) {
        Select(drive, writeType, 0x00, 0x01);
        for (std::int32_t lba = -900; lba < end; lba += 26) {
            QByteArray blocks;
            const int count = std::min<std::int32_t>(26, end - lba);
            for (int i = 0; i < count; ++i)
                blocks += block(lba + i, a2);
            if (!Write(drive, lba, count, blocks.constData(), SectorSize + 16).Good())
                return false;
        }
        return Sync(drive).Good();
    };

    // This profile's lead-in starts at -900, which keeps it to 750 blocks; the standard one, from
    // -11634, would need 11,484.
    auto drive = BlankDrive({}, "fast-atip");
    Select(*drive, 0x03, 0x00, 0x01);
    const QByteArray first = block(-900, leadOut);
    EXPECT_EQ((TSense{5, 0x21, 2}), Write(*drive, -899, 1, first.constData(), SectorSize + 16).Sense)
        << "raw writes start at the lead-in";
    EXPECT_EQ((TSense{5, 0x1A, 0}), Write(*drive, -900, 1, first.constData(), SectorSize).Sense);
    ASSERT_TRUE(burn(*drive, leadOut, leadOut + 6750));
    EXPECT_EQ(0x0E, DiscInfo(*drive).Data.at(2));
    const std::vector<TListedTrack> expected = {
        {1, 0, "data"}, {2, n + 150, "audio"}, {170, leadOut, "leadout"}};
    EXPECT_EQ(expected, TocTracks(*drive));
    // Control and ADR swap places here: 0x41 in Q becomes 0x14 in the table of contents.
    EXPECT_EQ(0x14, Toc(*drive).Data.at(5));
    ASSERT_TRUE(drive->Writer().DecodedLeadIn().count(0xA2));

    // Stored descrambled, with the Q CRC the host left zero computed by the drive.
    std::uint8_t sector[SectorSize], q[16];
    ASSERT_TRUE(drive->Disc()->ReadSector(16, sector, q));
    EXPECT_EQ(TSectorCheck::Valid, CheckSector(sector, 16));
    EXPECT_EQ(QCrc(q), std::uint16_t(q[10] << 8 | q[11]));
    ASSERT_TRUE(drive->Disc()->ReadSector(n + 10, sector, q));
    EXPECT_EQ(0, q[2]) << "track 2's pregap";
    EXPECT_EQ(0x80, q[15]);

    const QString cue = dir.filePath("raw.cue"), bin = dir.filePath("raw.bin");
    ASSERT_TRUE(drive->Disc()->Export(cue, bin, {}, nullptr));
    EXPECT_EQ(expected, CdInfoTracks(cue));
    EXPECT_EQ("EMUDISC", IsoVolumeId(bin, 0, n, dir.path()));
    // No length is given to mid, so this also proves that the exported file ends with track 2 and
    // holds no lead-out.
    EXPECT_TRUE(ReadAll(bin).mid(qint64(n + 150) * SectorSize) == audio);

    // A lead-in whose A2 misses the lead-out, and a burn stopped before the lead-out.
    struct TCase {
        const char* Name;
        std::int32_t A2, End;
    };
    // Burning succeeds in both cases, and the damage shows only in the disc state. The second case
    // stops after block n + 19, inside track 2's pregap.
    for (const TCase& c : {TCase{"A2 one block off", leadOut + 1, leadOut + 6750},
                           TCase{"stopped in the program area", leadOut, n + 20}}) {
        SCOPED_TRACE(c.Name);
        auto damaged = BlankDrive({}, "fast-atip");
        ASSERT_TRUE(burn(*damaged, c.A2, c.End));
        EXPECT_EQ(0x05, DiscInfo(*damaged).Data.at(2));
        EXPECT_EQ((TSense{3, 0x57, 0}), Toc(*damaged).Sense);
    }

    // A whole raw test write is checked like a real one and leaves the disc blank.
    auto tested = BlankDrive({}, "fast-atip");
    ASSERT_TRUE(burn(*tested, leadOut, leadOut + 6750, 0x13));
    EXPECT_EQ(0x00, DiscInfo(*tested).Data.at(2));
    EXPECT_TRUE(tested->Disc()->Tracks().empty());
    EXPECT_FALSE(tested->Disc()->ReadSector(16, sector, q));
    EXPECT_EQ((TSense{5, 0x21, 2}), Write(*tested, -899, 1, first.constData(), SectorSize + 16).Sense)
        << "a new raw write starts at the lead-in again";
}

TEST_F(EmulatedDriveWriting, TrackAtOnceWithTwoSessions) {
    if (!HaveTool("cd-info") || !HaveTool("isoinfo") || !HaveTool("genisoimage"))
        GTEST_SKIP() << "cd-info, isoinfo or genisoimage missing";
    QTemporaryDir dir;
    const QByteArray iso = MakeIso(dir.path());
    const int n = static_cast<int>(iso.size() / 2048);
    const QByteArray audio = MakeAudio(300, 4);
    const QString path = dir.filePath("tao.disc");
    auto drive = BlankDrive(path);

    // Session 1: a Mode 1 data track, then an audio track, closed for another session.
    Select(*drive, 0x01, 0xC4, 0x08);
    EXPECT_EQ(0, Be32(TrackInfo(*drive).Data, 12));
    EXPECT_EQ((TSense{5, 0x21, 2}), Write(*drive, 5, 1, iso.constData(), 2048).Sense);
    EXPECT_EQ((TSense{5, 0x64, 0}), Write(*drive, 0, 1, audio.constData(), SectorSize).Sense);
    ASSERT_TRUE(WriteAll(*drive, 0, iso, 2048, 16));
    ASSERT_TRUE(Sync(*drive).Good());
    // Between two tracks of one session lie 157 blocks: the pregap of 150 and 7 more between the
    // end of one write and the next.
    const std::int32_t track2 = n + 157;
    TReply info = TrackInfo(*drive);
    EXPECT_EQ(2, info.Data.at(2));
    EXPECT_EQ(track2, Be32(info.Data, 12));
    EXPECT_EQ(0x05, DiscInfo(*drive).Data.at(2)) << "session open";
    EXPECT_EQ((TSense{5, 0x24, 0}), Toc(*drive).Sense);

    // 0xC0 keeps the disc open for another session when this one is closed; the last Select of the
    // test leaves it out, and the disc becomes complete.
    Select(*drive, 0x01, 0xC0, 0x00);
    // The final argument true makes Write use the command 0xAA instead of 0x2A, so the fault has
    // to name that opcode. Writing starts over at track2 afterwards.
    drive->Faults().Add(TFault::Error(0xAA, {3, 0x0C, 0x00}).At(track2 + 10, track2 + 10));
    EXPECT_EQ((TSense{3, 0x0C, 0}), Write(*drive, track2, 16, audio.constData(), SectorSize, true).Sense);
    for (int done = 0; done < 300; done += 20)
        ASSERT_TRUE(
            Write(*drive, track2 + done, 20, audio.constData() + qint64(done) * SectorSize, SectorSize, true)
                .Good());
    ASSERT_TRUE(Sync(*drive).Good());
    ASSERT_TRUE(CloseSession(*drive).Good());
    EXPECT_EQ(0x01, DiscInfo(*drive).Data.at(2)) << "appendable";
    // After the 300 blocks of audio come 6750 of lead-out, 4500 of the next lead-in and a pregap
    // of 150.
    const std::int32_t track3 = track2 + 300 + 11400;
    info = TrackInfo(*drive);
    EXPECT_EQ(3, info.Data.at(2));
    EXPECT_EQ(2, info.Data.at(3));
    EXPECT_EQ(track3, Be32(info.Data, 12));

    // Session 2: a Mode 2 form 1 track, closed for good.
    Select(*drive, 0x01, 0x04, 0x0D, 0x20);
    QByteArray xa;
    // Each block is 8 + 2048 + 276 = 2332 bytes: the sub-header, given twice, with 0x08 for data
    // in form 1, then the user data, then zeros that fill the rest. The sector read back below
    // passes the checker, so the drive must compute the check bytes itself.
    for (int i = 0; i < 50; ++i)
        xa += QByteArray("\0\0\x08\0\0\0\x08\0", 8) + iso.mid(i * 2048, 2048) + QByteArray(276, 0);
    ASSERT_TRUE(WriteAll(*drive, track3, xa, 2332, 16));
    ASSERT_TRUE(Sync(*drive).Good());
    ASSERT_TRUE(CloseSession(*drive).Good());
    EXPECT_EQ(0x0E, DiscInfo(*drive).Data.at(2));
    EXPECT_EQ((TSense{5, 0x2C, 0}), CloseSession(*drive).Sense) << "nothing left to close";

    const std::vector<TListedTrack> expected = {
        {1, 0, "data"}, {2, track2, "audio"}, {3, track3, "XA"}, {170, track3 + 50, "leadout"}};
    EXPECT_EQ(expected, TocTracks(*drive));
    EXPECT_EQ(2, Toc(*drive, 1).Data.at(3)) << "two sessions";
    std::uint8_t sector[SectorSize];
    ASSERT_TRUE(drive->Disc()->ReadSector(track3 + 7, sector, nullptr));
    EXPECT_EQ(TSectorKind::Mode2Form1, KindOf(sector));
    EXPECT_EQ(TSectorCheck::Valid, CheckSector(sector, track3 + 7));

    const QString cue = dir.filePath("tao.cue"), bin = dir.filePath("tao.bin");
    ASSERT_TRUE(drive->Disc()->Export(cue, bin, {}, nullptr));
    EXPECT_EQ(expected, CdInfoTracks(cue));
    EXPECT_EQ("EMUDISC", IsoVolumeId(bin, 0, n, dir.path()));
    EXPECT_TRUE(ReadAll(bin).mid(qint64(track2) * SectorSize, audio.size()) == audio);

    drive->RemoveDisc();
    std::unique_ptr<TDisc> again = TDisc::Recordable(TMedium::CdR80, path, nullptr);
    EXPECT_EQ(3u, again->Tracks().size());
    EXPECT_EQ(2u, again->Sessions().size());
}

TEST_F(EmulatedDriveWriting, TrackAtOnceTestWritesPersistNothing) {
    auto drive = BlankDrive();
    Select(*drive, 0x11, 0x00, 0x00);
    const QByteArray audio = MakeAudio(100, 6);
    // Both passes write from block 0. Had the first been recorded, the second would be refused,
    // since the next address would be 100 + 157.
    for (int track = 0; track < 2; ++track) {
        EXPECT_EQ(0, Be32(TrackInfo(*drive).Data, 12))
            << "the next writable address stays at the blank value";
        ASSERT_TRUE(WriteAll(*drive, 0, audio, SectorSize));
        ASSERT_TRUE(Sync(*drive).Good());
    }
    EXPECT_TRUE(CloseSession(*drive).Good());
    EXPECT_EQ(0x00, DiscInfo(*drive).Data.at(2));
    EXPECT_TRUE(drive->Disc()->Tracks().empty());
    std::uint8_t sector[SectorSize];
    EXPECT_FALSE(drive->Disc()->ReadSector(0, sector, nullptr));
}

// Between two writes the buffer empties at the write speed: what it holds (at most its 2 MB)
// covers a gap; a longer one ends the write with a loss of streaming and leaves the disc
// damaged, unless underrun-free recording was asked for: the drive then waits and goes on.
TEST_F(EmulatedDriveWriting, AGapTheBufferCannotCoverEndsTheWriteUnlessUnderrunFree) {
    constexpr int Chunk = 26; // 61,152 bytes: 7.2 ms at 48x (8,467 bytes a millisecond), 347 ms at 1x
    // 2 MB is 2,097,152 bytes, which last 247.7 ms at 8467 bytes a millisecond, so 247 ms passes
    // and 248 ms fails, although the 2600 blocks sent before are about 6.1 MB. At 1x a single
    // chunk covers 300 ms.
    const struct {
        bool underrunFree;
        std::uint16_t speed; // kB/s
        int blocksBefore;
        unsigned gapMs;
        bool lost;
    } cases[] = {
        {false, 8467, Chunk, 7, false},         {false, 8467, Chunk, 8, true},
        {true, 8467, Chunk, 8, false},          {false, 176, Chunk, 300, false},
        {false, 8467, 100 * Chunk, 247, false}, {false, 8467, 100 * Chunk, 248, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 blocks at %2 kB/s, then %3 ms%4")
                         .arg(c.blocksBefore)
                         .arg(c.speed)
                         .arg(c.gapMs)
                         .arg(c.underrunFree ? " underrun-free" : "")
                         .toStdString());
        auto drive = BlankDrive();
        // The write speed sits in bytes 4 and 5 and must be set before the first write, because it
        // decides how fast the buffer drains.
        ASSERT_TRUE(
            Send(*drive, {0xBB, 0, 0xFF, 0xFF, B(c.speed, 8), B(c.speed, 0), 0, 0, 0, 0, 0, 0}).Good());
        Select(*drive, c.underrunFree ? 0x41 : 0x01, 0x00, 0x00);
        const QByteArray audio = MakeAudio(c.blocksBefore + Chunk, 9);
        ASSERT_TRUE(WriteAll(*drive, 0, audio.left(qsizetype(c.blocksBefore) * SectorSize), SectorSize));
        Sleeper.Sleep(c.gapMs);
        const TReply r = Write(*drive, c.blocksBefore, Chunk,
                               audio.constData() + qsizetype(c.blocksBefore) * SectorSize, SectorSize);
        const TSense lossOfStreaming{3, 0x0C, 0x09};
        EXPECT_EQ(r.Sense, c.lost ? lossOfStreaming : NoSenseAfterWrite);
        // Only the underrun-free row has a stall to wait out; a lost write is not counted as one.
        EXPECT_EQ(drive->Writer().StallsWaitedOut(), c.underrunFree ? 1 : 0);
        ASSERT_TRUE(Sync(*drive).Good());
        EXPECT_EQ(drive->Disc()->Status(), c.lost ? TDiscStatus::Damaged : TDiscStatus::Open);
        if (!c.lost) {
            ASSERT_EQ(drive->Disc()->Tracks().size(), 1u);
            EXPECT_EQ(drive->Disc()->Tracks()[0].End, c.blocksBefore + Chunk);
        }
    }
}

TEST_F(EmulatedDriveWriting, OpcProtectionAndTheWriteLog) {
    struct TCase {
        const char* Profile;
        TDiscStatus Status; // Blank: a blank disc
        TSense Opc, Write;
    };
    // The write-protected drive passes the power calibration and refuses only the write, so the
    // two results are kept apart. The profile that cannot write knows neither command and answers
    // 5/20/0 to both.
    const TCase cases[] = {
        {"standard", TDiscStatus::Blank, NoSenseAfterWrite, NoSenseAfterWrite},
        {"standard", TDiscStatus::Complete, {5, 0x30, 5}, {5, 0x30, 5}},
        {"reader", TDiscStatus::Blank, {5, 0x20, 0}, {5, 0x20, 0}},
        {"write-protected", TDiscStatus::Blank, NoSenseAfterWrite, {5, 0x27, 0}},
    };
    const QByteArray audio = MakeAudio(4, 8);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Profile) + (c.Status == TDiscStatus::Blank ? " blank" : " complete"));
        auto drive = std::make_unique<TEmulatedDrive>(*ProfileByName(c.Profile));
        drive->InsertDisc(c.Status == TDiscStatus::Blank ? TDisc::Recordable(TMedium::CdR80, {}, nullptr)
                                                         : MakeRecordedDisc(c.Status));
        EXPECT_EQ(c.Opc, Send(*drive, {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).Sense);
        if (drive->Profile().Page05Supported)
            Select(*drive, 0x01, 0x00, 0x00);
        EXPECT_EQ(c.Write, Write(*drive, 0, 4, audio.constData(), SectorSize).Sense);
        // The log keeps address, block count and digest for a refused write too, so the same
        // checks serve all rows.
        const TLoggedCommand last = drive->Log().Entries().back();
        EXPECT_EQ(0x2A, last.Opcode());
        EXPECT_EQ(0, last.Lba);
        EXPECT_EQ(4u, last.Blocks);
        EXPECT_EQ(QCryptographicHash::hash(audio, QCryptographicHash::Sha1), last.Digest);
        EXPECT_EQ(c.Write, last.Sense);
    }
    auto empty = std::make_unique<TEmulatedDrive>(*ProfileByName("standard"));
    EXPECT_EQ((TSense{2, 0x3A, 1}), Write(*empty, 0, 4, audio.constData(), SectorSize).Sense);
}
