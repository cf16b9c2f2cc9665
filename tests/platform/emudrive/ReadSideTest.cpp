// Disc and track information, READ TOC and READ CD of the emulated drive.
#include "DiscFixtures.h"
#include "DriveCommands.h"

#include "platform/emudrive/EmulatedDrive.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// Puts emulated discs into emulated drives and compares the replies to raw command blocks, byte by
// byte, with expected values. DriveWith builds the drive and hands it the disc; ReadCd and direct
// Send calls then deliver commands, and the tests look at the returned data or at the sense triple
// of key, code and qualifier. Drives are local to a test or a loop pass, so nothing carries over
// between tests. Within one drive the order matters: injected faults are used up by the commands
// they hit, and the log grows as commands arrive.
const TSense NothingToReport{0, 0, 0};

std::unique_ptr<TEmulatedDrive> DriveWith(std::unique_ptr<TDisc> disc, const char* profile = "standard") {
    auto drive = std::make_unique<TEmulatedDrive>(*ProfileByName(profile));
    drive->InsertDisc(std::move(disc));
    return drive;
}

// The count fills two bytes of the command block, so it must stay at or below 65,535. perSector is
// not sent: it only sizes the reply buffer, and has to match what flags and sub select, for
// example 2048 for the user data of a Mode 1 sector (flags 0x10) or SectorSize + 16 for audio with
// formatted Q (sub 2).
TReply ReadCd(TEmulatedDrive& drive, std::int32_t lba, int count, std::uint8_t flags, std::uint8_t sub,
              std::uint32_t perSector) {
    const auto b = [](std::int64_t v, int shift) { return static_cast<std::uint8_t>(v >> shift); };
    return Send(
        drive,
        {0xBE, 0, b(lba, 24), b(lba, 16), b(lba, 8), b(lba, 0), 0, b(count, 8), b(count, 0), flags, sub, 0},
        count * perSector);
}

// Gives the address as the three binary bytes a reply carries, not as BCD. Addresses before -150
// wrap around at 100 minutes: -11634 + 150 + 450,000 is 438,516 frames, or 97:26:66.
std::vector<std::uint8_t> Msf(std::int32_t lba) {
    const TMsf m = LbaToMsf(lba);
    return {static_cast<std::uint8_t>(m.M), static_cast<std::uint8_t>(m.S), static_cast<std::uint8_t>(m.F)};
}

} // namespace

TEST(EmulatedDriveReading, DiscInformationFollowsTheDiscState) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TDisc>()> Make;
        const char* Profile;
        // Status packs the disc state into bits 0-1, the state of the last session into bits 2-3
        // and the erasable flag into bit 4. A complete disc is 2 | 3 << 2 = 0x0E, an open session
        // 1 | 1 << 2 = 0x05, and a blank CD-RW has just the flag, 0x10.
        std::uint8_t Status, Sessions, FirstInLast, LastInLast;
        std::int32_t LeadIn; // INT32_MIN: FF:FF:FF in both address fields
    };
    // The appendable row expects the lead-in of the next session, which starts 6750 blocks after
    // the end of track 1 at 1000, so at 7750. The open row lists tracks 1 to 2 in the last
    // session, the second being the track still to be written.
    const TCase cases[] = {
        {"blank CD-R", [] { return TDisc::Recordable(TMedium::CdR80, {}, nullptr); }, "standard", 0x00, 1, 1,
         1, -11634},
        {"blank CD-RW", [] { return TDisc::Recordable(TMedium::CdRw, {}, nullptr); }, "standard", 0x10, 1, 1,
         1, -11634},
        {"fast ATIP", [] { return TDisc::Recordable(TMedium::CdR80, {}, nullptr); }, "fast-atip", 0x00, 1, 1,
         1, -900},
        {"session open", [] { return MakeRecordedDisc(TDiscStatus::Open); }, "standard", 0x05, 1, 1, 2,
         -11634},
        {"appendable", [] { return MakeRecordedDisc(TDiscStatus::Appendable); }, "standard", 0x01, 2, 2, 2,
         1000 + 6750},
        {"complete", [] { return MakeRecordedDisc(TDiscStatus::Complete); }, "standard", 0x0E, 1, 1, 1,
         INT32_MIN},
        {"damaged", [] { return MakeRecordedDisc(TDiscStatus::Damaged); }, "standard", 0x05, 1, 1, 1, -11634},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto drive = DriveWith(c.Make(), c.Profile);
        const TReply r = Send(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100);
        ASSERT_TRUE(r.Good());
        ASSERT_EQ(34u, r.Data.size());
        // The length field leaves out its own two bytes: 34 - 2 = 32 = 0x20.
        EXPECT_EQ(0x20u, Be16(r.Data, 0));
        EXPECT_EQ(c.Status, r.Data[2]);
        EXPECT_EQ(1, r.Data[3]);
        EXPECT_EQ(c.Sessions, r.Data[4]);
        EXPECT_EQ(c.FirstInLast, r.Data[5]);
        EXPECT_EQ(c.LastInLast, r.Data[6]);
        const std::vector<std::uint8_t> leadIn(r.Data.begin() + 17, r.Data.begin() + 20);
        const std::vector<std::uint8_t> leadOut(r.Data.begin() + 21, r.Data.begin() + 24);
        if (c.LeadIn == INT32_MIN) {
            EXPECT_EQ(std::vector<std::uint8_t>(3, 0xFF), leadIn);
            EXPECT_EQ(std::vector<std::uint8_t>(3, 0xFF), leadOut);
        } else {
            EXPECT_EQ(Msf(c.LeadIn), leadIn);
            EXPECT_EQ((std::vector<std::uint8_t>{79, 59, 74}), leadOut);
        }
    }
    // The last possible lead-out depends on the medium: the 74-minute disc gives 74:59:74 where
    // the blank discs above gave 79:59:74.
    auto drive = DriveWith(TDisc::Recordable(TMedium::CdR74, {}, nullptr));
    const TReply short74 = Send(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100);
    EXPECT_EQ((std::vector<std::uint8_t>{74, 59, 74}),
              std::vector<std::uint8_t>(short74.Data.begin() + 21, short74.Data.begin() + 24));
    drive->Faults().Add(TFault::Of(0x51, TFault::ZeroLength));
    EXPECT_EQ(0u, Be16(Send(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100).Data, 0));
}

TEST(EmulatedDriveReading, TrackInformation) {
    // Byte 1 selects addressing by track number, and number 0xFF asks for the invisible track, the
    // one that would be written next. A complete disc has none, so the same command is refused
    // there.
    const std::initializer_list<std::uint8_t> invisible = {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 100, 0};
    struct TCase {
        const char* Name;
        TDiscStatus Status; // Blank: a blank disc
        std::uint8_t Track, Session;
        std::int32_t Nwa;
    };
    // The next writable address depends on what precedes it: 1157 lies 157 blocks after track 1
    // within an open session, while 12,400 is 1000 plus 6750 of lead-out, 4500 of lead-in and 150
    // of pregap.
    for (const TCase& c : {TCase{"blank", TDiscStatus::Blank, 1, 1, 0},
                           TCase{"session open", TDiscStatus::Open, 2, 1, 1000 + 157},
                           TCase{"appendable", TDiscStatus::Appendable, 2, 2, 1000 + 11400}}) {
        SCOPED_TRACE(c.Name);
        auto drive = DriveWith(c.Status == TDiscStatus::Blank ? TDisc::Recordable(TMedium::CdR80, {}, nullptr)
                                                              : MakeRecordedDisc(c.Status));
        const TReply r = Send(*drive, invisible, 100);
        ASSERT_TRUE(r.Good());
        ASSERT_EQ(28u, r.Data.size());
        EXPECT_EQ(26u, Be16(r.Data, 0));
        EXPECT_EQ(c.Track, r.Data[2]);
        EXPECT_EQ(c.Session, r.Data[3]);
        EXPECT_EQ(0x4F, r.Data[6]);
        EXPECT_EQ(0x01, r.Data[7]);
        EXPECT_EQ(c.Nwa, Be32(r.Data, 8));
        EXPECT_EQ(c.Nwa, Be32(r.Data, 12));
        // Free blocks reach up to the last possible lead-out, 79:59:74, which is block 359,849. On
        // the appendable disc that leaves 359,849 - 12,400 = 347,449.
        EXPECT_EQ(359849 - c.Nwa, Be32(r.Data, 16));
    }
    auto complete = DriveWith(MakeRecordedDisc(TDiscStatus::Complete));
    EXPECT_EQ((TSense{5, 0x24, 0}), Send(*complete, invisible, 100).Sense);
    const TReply track1 = Send(*complete, {0x52, 1, 0, 0, 0, 1, 0, 0, 100, 0}, 100);
    EXPECT_EQ(4, track1.Data.at(5));
    EXPECT_EQ(1, track1.Data.at(6));
    EXPECT_EQ(0, Be32(track1.Data, 8));
    EXPECT_EQ(1000, Be32(track1.Data, 24));
}

TEST(EmulatedDriveReading, TableOfContentsOfATwoSessionDisc) {
    // Session 1: data track 1 (0-999); session 2: audio track 2 at 12,400 (pregap from 12,250).
    const auto twoSessions = [] {
        std::unique_ptr<TDisc> disc = MakeRecordedDisc(TDiscStatus::Appendable);
        disc->AddTrack({2, 2, 12250, 12400, 13000, 0, TSectorKind::Audio});
        const QByteArray silence(SectorSize, 0);
        for (std::int32_t lba = 12250; lba < 13000; ++lba)
            disc->Store(lba, reinterpret_cast<const std::uint8_t*>(silence.constData()));
        disc->CloseSession({2, 1000 + 6750, 13000, TDisc::LaterLeadOut, 0x00}, true);
        return disc;
    };
    auto drive = DriveWith(twoSessions());

    // Byte 9 can carry the format in its top two bits, so legacy 0x40 asks for format 1 and 0x80
    // for format 2 while the format argument stays 0.
    const auto toc = [&](std::uint8_t msf, std::uint8_t format, std::uint8_t track, std::uint8_t legacy = 0) {
        return Send(*drive, {0x43, msf, format, 0, 0, 0, track, 0x04, 0x00, legacy}, 1024);
    };
    using B = std::vector<std::uint8_t>;
    const TReply lba = toc(0, 0, 0);
    EXPECT_EQ((B{0x00, 0x1A, 1,    2,                     // length, first, last
                 0,    0x14, 1,    0, 0, 0, 0x00, 0x00,   // track 1 data at 0
                 0,    0x10, 2,    0, 0, 0, 0x30, 0x70,   // track 2 audio at 12,400
                 0,    0x10, 0xAA, 0, 0, 0, 0x32, 0xC8}), // lead-out at 13,000
              lba.Data);
    // Starting at track 2 drops the first descriptor, so the length is 2 + 2 * 8 = 0x12. Block
    // 12,400 becomes 12,550 frames with the 150-frame offset, which is 2:47:25.
    const TReply msf = toc(2, 0, 2);
    EXPECT_EQ((B{0x00, 0x12, 1, 2, 0, 0x10, 2, 0, 0, 2, 47, 25, 0, 0x10, 0xAA, 0, 0, 2, 55, 25}), msf.Data);
    EXPECT_EQ(12u, toc(0, 0, 0xAA).Data.size());
    EXPECT_EQ((TSense{5, 0x24, 0}), toc(0, 0, 3).Sense);

    const TReply sessions = toc(0, 1, 0);
    EXPECT_EQ((B{0x00, 0x0A, 1, 2, 0, 0x10, 2, 0, 0, 0, 0x30, 0x70}), sessions.Data);
    EXPECT_EQ(sessions.Data, toc(0, 0, 0, 0x40).Data) << "the legacy form of byte 9";

    const TReply full = toc(2, 2, 0);
    ASSERT_EQ(full.Data, toc(0, 0, 0, 0x80).Data);
    ASSERT_EQ(4u + 11 * (6 + 5), full.Data.size()) << "A0 A1 A2 track B0 C0, then A0 A1 A2 track B0";
    // Relies on the size check above, which makes indexes 0 to 10 valid. Descriptors are 11 bytes
    // each after the 4-byte header: byte 0 is the session, byte 1 ADR and control, byte 3 POINT,
    // and bytes 8-10 the address that belongs to the POINT.
    const auto entry = [&](int i) {
        return B(full.Data.begin() + 4 + 11 * i, full.Data.begin() + 15 + 11 * i);
    };
    EXPECT_EQ((B{1, 0x14, 0, 0xA0, 0, 0, 0, 0, 1, 0x00, 0}), entry(0));
    EXPECT_EQ((B{1, 0x14, 0, 0xA2, 0, 0, 0, 0, 0, 15, 25}), entry(2));
    EXPECT_EQ((B{1, 0x14, 0, 0x01, 0, 0, 0, 0, 0, 2, 0}), entry(3));
    EXPECT_EQ((B{1, 0x50, 0, 0xB0, 2, 47, 25, 2, 79, 59, 74}), entry(4)) << "next program area at 12,400";
    EXPECT_EQ((B{1, 0x50, 0, 0xC0, 0, 0, 0, 0, 97, 26, 66}), entry(5));
    EXPECT_EQ((B{2, 0x10, 0, 0xA2, 0, 0, 0, 0, 2, 55, 25}), entry(8));
    EXPECT_EQ((B{2, 0x10, 0, 0x02, 0, 0, 0, 0, 2, 47, 25}), entry(9));
    EXPECT_EQ(0xB0, entry(10)[3]);

    // A drive that sends it in another order: per session B0 (and C0) first, the tracks, A0-A2,
    // then entries of ADR 5 (B1-B4, a skip interval at POINT 01); the same descriptors else.
    auto reordered = DriveWith(twoSessions(), "reordered-toc");
    const TReply other = Send(*reordered, {0x43, 2, 2, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
    ASSERT_EQ(4u + 11 * (11 + 5 + 5), other.Data.size());
    std::vector<std::pair<int, int>> points; // session, POINT
    std::vector<B> sameKinds, originals;
    for (std::size_t at = 4; at < other.Data.size(); at += 11) {
        const B e(other.Data.begin() + std::ptrdiff_t(at), other.Data.begin() + std::ptrdiff_t(at) + 11);
        points.emplace_back(e[0], e[3]);
        // POINT 01 occurs twice in session 1, as track 1 with ADR 1 and as a skip interval with
        // ADR 5, so the ADR decides. B0 and C0 have ADR 5 too but belong to the common set. Of 21
        // descriptors, five per session drop out, which leaves 11.
        if (e[1] >> 4 == 1 || e[3] == 0xB0 || e[3] == 0xC0)
            sameKinds.push_back(e);
    }
    const std::vector<std::pair<int, int>> order = {
        {1, 0xB0}, {1, 0xC0}, {1, 0x01}, {1, 0xA0}, {1, 0xA1}, {1, 0xA2}, {1, 0xB1},
        {1, 0xB2}, {1, 0xB3}, {1, 0xB4}, {1, 0x01}, {2, 0xB0}, {2, 0x02}, {2, 0xA0},
        {2, 0xA1}, {2, 0xA2}, {2, 0xB1}, {2, 0xB2}, {2, 0xB3}, {2, 0xB4}, {2, 0x01}};
    EXPECT_EQ(order, points);
    for (int i = 0; i < 11; ++i)
        originals.push_back(entry(i));
    const auto sorted = [](std::vector<B> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(originals), sorted(sameKinds));

    const TReply atip = toc(0, 4, 0);
    EXPECT_EQ((B{97, 26, 66}), B(atip.Data.begin() + 8, atip.Data.begin() + 11));
    EXPECT_EQ((B{79, 59, 74}), B(atip.Data.begin() + 12, atip.Data.begin() + 15));

    // Nothing closed yet, a damaged disc, and a short allocation.
    auto blank = DriveWith(TDisc::Recordable(TMedium::CdR80, {}, nullptr));
    EXPECT_EQ((TSense{5, 0x24, 0}), Send(*blank, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024).Sense);
    auto open = DriveWith(MakeRecordedDisc(TDiscStatus::Open));
    EXPECT_EQ((TSense{5, 0x24, 0}), Send(*open, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024).Sense);
    auto damaged = DriveWith(MakeRecordedDisc(TDiscStatus::Damaged));
    EXPECT_EQ((TSense{3, 0x57, 0}), Send(*damaged, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024).Sense);
    // The allocation of 12 bytes cuts the reply short, yet the length field still tells the full
    // 0x1A, so that a host can ask again with enough room.
    const TReply truncated = Send(*drive, {0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 1024);
    EXPECT_EQ(12u, truncated.Data.size());
    EXPECT_EQ(0x1Au, Be16(truncated.Data, 0));
}

TEST(EmulatedDriveReading, CueImageMatchesCdInfoAndReadCdServesItsSectors) {
    if (!HaveTool("cd-info") || !HaveTool("genisoimage"))
        GTEST_SKIP() << "cd-info or genisoimage missing";
    for (bool xa : {false, true}) {
        SCOPED_TRACE(xa ? "Mode 2 form 1" : "Mode 1");
        QTemporaryDir dir;
        const TMixedImage image = MakeMixedImage(dir.path(), xa);
        QString error;
        auto drive = DriveWith(TDisc::Pressed(image.Cue, &error));
        ASSERT_TRUE(drive->Disc()) << error.toStdString();

        // The tracks, modes and addresses libcdio's cd-info lists.
        const std::vector<TListedTrack> expected = {{1, 0, xa ? "XA" : "data"},
                                                    {2, image.DataSectors + 150, "audio"},
                                                    {3, image.DataSectors + 450, "audio"},
                                                    {170, image.DataSectors + 675, "leadout"}};
        EXPECT_EQ(expected, CdInfoTracks(image.Cue));
        EXPECT_EQ(expected, TocTracks(*drive));

        // User data of the data track is the ISO; whole sectors pass the reference checker.
        const int n = image.DataSectors;
        const TReply user = ReadCd(*drive, 0, n, 0x10, 0, 2048);
        ASSERT_TRUE(user.Good());
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(user.Data.data()), user.Data.size()) ==
                    image.Iso);
        const TReply raw = ReadCd(*drive, 16, 4, 0xF8, 0, SectorSize);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TSectorCheck::Valid, CheckSector(raw.Data.data() + i * SectorSize, 16 + i));
        // Both kinds of sector give 2336 bytes here: Mode 1 as 2048 of user data + 288 that follow
        // it, form 1 as 8 of sub-header + 2048 + 280.
        EXPECT_EQ(4u * 2336, ReadCd(*drive, 16, 4, 0x58, 0, 2336).Data.size());
        if (xa) {
            EXPECT_EQ((TSense{5, 0x64, 0}),
                      Send(*drive, {0xBE, 2 << 2, 0, 0, 0, 16, 0, 0, 1, 0x10, 0, 0}, 2048).Sense)
                << "expected Mode 1, found form 1";
        }

        // Audio from track 2's pregap on is the image's audio, with its Q.
        const TReply audio = ReadCd(*drive, n, 150 + 300 + 225, 0x10, 0, SectorSize);
        ASSERT_TRUE(audio.Good());
        // The image's audio starts at block n with track 2's pregap: 150 + 300 of track 2 + 225 of
        // track 3 = 675 sectors.
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(audio.Data.data()), audio.Data.size()) ==
                    image.Audio);
        struct TQCase {
            std::int32_t Lba;
            std::vector<std::uint8_t> Q; // the first 10 bytes
            std::uint8_t P;
        };
        const std::uint8_t t1 = 0x41;
        // Times are BCD. In a pause the relative time counts down and P is set, so block -1 shows
        // 00:00:01 left and the absolute time 00:01:74; block n + 525 is 75 frames into track 3
        // and shows 00:01:00. Rows that depend on n stop after seven bytes, leaving out the
        // absolute time.
        const std::vector<TQCase> qCases = {
            {0, {t1, 0x01, 0x01, 0, 0, 0, 0, 0x00, 0x02, 0x00}, 0x00},
            {-1, {t1, 0x01, 0x00, 0, 0, 0x01, 0, 0x00, 0x01, 0x74}, 0x80},
            {n + 149, {0x01, 0x02, 0x00, 0, 0, 0x01, 0}, 0x80},
            {n + 150, {0x01, 0x02, 0x01, 0, 0, 0, 0}, 0x00},
            {n + 450 + 75, {0x01, 0x03, 0x01, 0, 0x01, 0, 0}, 0x00},
        };
        for (const TQCase& q : qCases) {
            SCOPED_TRACE(q.Lba);
            const TReply r = ReadCd(*drive, q.Lba, 1, 0x10, 2, SectorSize + 16);
            ASSERT_TRUE(r.Good());
            const std::uint8_t* f = r.Data.data() + r.Data.size() - 16;
            EXPECT_EQ(q.Q, std::vector<std::uint8_t>(f, f + q.Q.size()));
            EXPECT_EQ(QCrc(f), Be16(r.Data, r.Data.size() - 16 + 10)) << "CRC";
            EXPECT_EQ(q.P, f[15]);
            // Raw P-W carries the same Q bit by bit, and P in bit 7.
            const TReply pw = ReadCd(*drive, q.Lba, 1, 0x10, 1, SectorSize + 96);
            const std::uint8_t* w = pw.Data.data() + pw.Data.size() - 96;
            for (int bit = 0; bit < 96; ++bit) {
                // Q is bit 6 of each of the 96 raw bytes, starting with the highest bit of Q byte
                // 0, so bit 8 is the top bit of byte 1. The 96 bits are the ten Q bytes and the
                // two CRC bytes.
                ASSERT_EQ((f[bit / 8] >> (7 - bit % 8)) & 1, (w[bit] >> 6) & 1) << bit;
                ASSERT_EQ(q.P >> 7, w[bit] >> 7);
            }
        }
        EXPECT_EQ((TSense{5, 0x21, 0}), ReadCd(*drive, n + 675, 1, 0x10, 0, SectorSize).Sense) << "lead-out";
        EXPECT_EQ((TSense{5, 0x21, 0}), ReadCd(*drive, n + 674, 2, 0x10, 0, SectorSize).Sense)
            << "a read that runs past the end fails whole";
    }
}

TEST(EmulatedDriveReading, InjectedFaultsFireByCountAndAddress) {
    auto drive = DriveWith(MakeRecordedDisc(TDiscStatus::Complete));
    TFaultInjector& faults = drive->Faults();
    // Two hits, on block 500 only. Reads that miss the block do not use up a hit, which is why
    // 490-499 succeeds below and two reads covering 500 fail before the third passes.
    faults.Add(TFault::Error(0xBE, {3, 0x11, 0x05}, 2).At(500, 500));
    // Lets one command pass and then fails two, so four polls give good, bad, bad, good.
    faults.Add(TFault::Error(0x00, {2, 0x04, 0x01}, 2).After(1));
    faults.Add(TFault::Error(0x51, {6, 0x29, 0x00}));
    const std::initializer_list<std::uint8_t> tur = {0, 0, 0, 0, 0, 0};
    const TSense turs[] = {NothingToReport, {2, 0x04, 1}, {2, 0x04, 1}, NothingToReport};
    for (const TSense& s : turs)
        EXPECT_EQ(s, Send(*drive, tur).Sense);
    EXPECT_EQ((TSense{6, 0x29, 0}), Send(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100).Sense);
    EXPECT_TRUE(Send(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100).Good());

    EXPECT_TRUE(ReadCd(*drive, 490, 10, 0x10, 0, 2048).Good()) << "ends before the bad sector";
    EXPECT_EQ((TSense{3, 0x11, 5}), ReadCd(*drive, 490, 11, 0x10, 0, 2048).Sense);
    EXPECT_EQ((TSense{3, 0x11, 5}), ReadCd(*drive, 500, 1, 0x10, 0, 2048).Sense);
    EXPECT_TRUE(ReadCd(*drive, 500, 1, 0x10, 0, 2048).Good()) << "the third read succeeds";

    // The log holds every command with its outcome.
    const std::vector<TLoggedCommand> log = drive->Log().Entries();
    // Four TEST UNIT READY, two 0x51 and four READ CD make ten; entry 7 is the second read, blocks
    // 490 to 500, with its 12-byte command block.
    ASSERT_EQ(10u, log.size());
    EXPECT_EQ(4, drive->Log().CountOf(0x00));
    EXPECT_EQ(STATUS_CHKCOND, log[1].TargetStatus);
    EXPECT_EQ((TSense{2, 0x04, 1}), log[1].Sense);
    EXPECT_EQ(0xBE, log[7].Opcode());
    EXPECT_EQ(12, log[7].Cdb.size());
}

TEST(EmulatedDriveReading, LargeImagesAreReadInPlace) {
    // A 60 MB pressed image and a disc file with a sector written near the end of the disc:
    // neither is loaded, and the disc file stays sparse.
    QTemporaryDir dir;
    const qint64 sectors = 60 * 1024 * 1024 / SectorSize;
    QFile bin(dir.filePath("big.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly) && bin.resize(sectors * SectorSize));
    bin.seek((sectors - 1) * SectorSize);
    bin.write(MakeAudio(1, 9));
    bin.close();
    QFile cue(dir.filePath("big.cue"));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.write("FILE \"big.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    cue.close();

    // Field 1 of statm is the resident set in pages; the factor 4 takes pages of 4 KB and turns
    // the result into KB.
    auto residentKb = [] {
        const QList<QByteArray> fields = ReadAll("/proc/self/statm").split(' ');
        return fields.value(1).toLongLong() * 4;
    };
    const long long before = residentKb();
    auto drive = DriveWith(TDisc::Pressed(cue.fileName(), nullptr));
    const TReply last = ReadCd(*drive, static_cast<std::int32_t>(sectors - 1), 1, 0x10, 0, SectorSize);
    ASSERT_TRUE(last.Good());
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(last.Data.data()), SectorSize) == MakeAudio(1, 9));
    // Spreads 27 reads over the whole image. Growth must stay below 20 MB, a third of the image,
    // which loading all of it would exceed.
    for (qint64 lba = 0; lba < sectors; lba += 997)
        ASSERT_TRUE(ReadCd(*drive, static_cast<std::int32_t>(lba), 1, 0x10, 0, SectorSize).Good());
    EXPECT_LT(residentKb() - before, 20 * 1024);

    auto disc = TDisc::Recordable(TMedium::CdR80, dir.filePath("burn.disc"), nullptr);
    const QByteArray sector = MakeAudio(1, 1);
    // At 2352 bytes a block, address 350,000 lies 823,200,000 bytes into the file. The size check
    // wants more than 800,000,000, while the space really allocated, counted in units of 512
    // bytes, must stay below 1 MB.
    disc->Store(350000, reinterpret_cast<const std::uint8_t*>(sector.constData()));
    disc->FlushStored();
    struct stat st;
    ASSERT_EQ(0, ::stat(QFile::encodeName(dir.filePath("burn.disc")).constData(), &st));
    EXPECT_GT(st.st_size, 800LL * 1000 * 1000);
    EXPECT_LT(st.st_blocks * 512, 1024 * 1024);
}
