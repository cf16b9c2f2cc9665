// Finding drives on an emulated bus of recorders, a reader, a disk and empty targets: the
// list texts, the capabilities read from each drive, the write modes it accepts and its
// speed lists; and the speed lists and names on their own.

#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"

#include <gtest/gtest.h>

namespace {

QStringList Texts(const TDriveList& list) {
    QStringList texts;
    for (const TDriveListItem& item : list)
        texts << item.Text;
    return texts;
}

QStringList Texts(const TSpeedList& list) {
    QStringList texts;
    for (const TSpeedEntry& entry : list)
        texts << entry.Text;
    return texts;
}

// The name must be one ProfileByName knows, because its result is dereferenced at once. The
// profile is copied before the tweak runs, so a change made for one drive does not reach another
// drive of the same profile. An empty tweak is skipped, since calling an empty std::function
// throws.
TDriveProfile Profile(const QString& name, const std::function<void(TDriveProfile&)>& tweak = {}) {
    TDriveProfile profile = *ProfileByName(name);
    if (tweak)
        tweak(profile);
    return profile;
}

// Call order matters: attach the drives, scan once, then look at the lists. Scan moves the bus
// into the unit, so a later Attach or a second Scan would find FBus null. The results are read
// from DriveList and RecorderList, which live outside the fixture and are filled when the unit is
// constructed.
class DriveScan : public ::testing::Test {
protected:
    void Attach(int adapter, int target, const TDriveProfile& profile,
                const std::vector<TFault>& faults = {}) {
        auto drive = std::make_shared<TEmulatedDrive>(profile);
        for (const TFault& fault : faults)
            drive->Faults().Add(fault);
        FBus->Attach(adapter, target, drive);
    }
    void Scan() {
        std::vector<std::unique_ptr<TScsiBus>> buses;
        buses.push_back(std::move(FBus));
        FUnit = std::make_unique<TMMCUnit>(std::move(buses));
    }
    TEmulatedDrive& Drive(int adapter, int target) { return *FEmulated->Drive(adapter, target); }
    const TDriveData& Listed(int index) { return *DriveList.at(std::size_t(index)).Drive; }

    std::unique_ptr<TEmulatedBus> FBus = std::make_unique<TEmulatedBus>(2);
    // Must stay declared after FBus: members are initialised in declaration order, and this one
    // reads FBus.get(). It keeps the drives and their logs reachable once the unit owns the bus.
    TEmulatedBus* FEmulated = FBus.get();
    std::unique_ptr<TMMCUnit> FUnit;
};

// The list for a drive whose maximum is unknown or exactly 40x. Cases below are cut from it by
// position: mid(1) drops Max, and mid(3) drops Max, 40x and 30x, which leaves 20x downwards.
const QStringList AllSpeeds = {"Max", "40x", "30x", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"};

TEST_F(DriveScan, ListsCDDevicesInAdapterAndTargetOrderAndRecordersApart) {
    Attach(0, 0, Profile("standard", [](TDriveProfile& p) {
               p.Vendor = "PLEXIRON";
               p.Product = "PX-W4824TA\t\r ";
               p.Revision = "1.07";
           }));
    Attach(0, 2, Profile("reader", [](TDriveProfile& p) { p.CdrRead = false; }));
    Attach(0, 3, Profile("disk"));
    Attach(0, 5, Profile("tao-only", [](TDriveProfile& p) {
               // The length byte is 6 remaining header bytes + 2 bytes of page start + 0x22 = 42 =
               // 0x2A, and the medium type after it is 0x2A too. Both look like the page code, so
               // a parser that searched for 0x2A from the start of the answer would begin inside
               // the header.
               p.Page2ALength = 0x22; // mode data length 0x2A
               p.HeaderMediumType = 0x2A;
               p.MaxWriteSpeed = 4234; // 24x
               p.MaxReadSpeed = 7128;  // 40.5x
           }));
    Attach(1, 0, Profile("page05-ps", [](TDriveProfile& p) {
               // A block descriptor sits between the header and the page, so the page does not
               // start at byte 8. The medium type equals 0x05, the code of the write parameters
               // page, and must not be taken for the start of that page.
               p.BlockDescriptor = true;
               p.HeaderMediumType = 0x05;
           }));
    // The fault refuses MODE SENSE once with illegal request (05/24/00). The capabilities are then
    // missing, but later MODE SENSE commands work, so the write modes can still be probed and the
    // drive still lands among the recorders.
    Attach(1, 6, Profile("raw96-only"), {{0x5A, TFault::CheckCondition, {0x05, 0x24, 0x00}, 0, 1}});
    Attach(1, 7, Profile("no-default-pages"));
    Scan();

    EXPECT_EQ(Texts(DriveList),
              (QStringList{"00:00  PLEXIRON PX-W4824TA 1.07", "00:02  TARNWICK EMULATED CD-ROM 1.00",
                           "00:05  TARNWICK EMULATED CD-RW 1.00", "01:00  TARNWICK EMULATED CD-RW 1.00",
                           "01:06  TARNWICK EMULATED CD-RW 1.00", "01:07  TARNWICK EMULATED CD-RW 1.00"}));
    QStringList recorders = Texts(DriveList);
    recorders.removeAt(1);
    EXPECT_EQ(Texts(RecorderList), recorders);
    // The reader at index 1 of DriveList has no entry in RecorderList, so from there on the
    // positions differ by one: recorder 0 is drive 0, recorder 1 is drive 2 and recorder 4 is
    // drive 5.
    for (std::size_t i = 0; i < RecorderList.size(); ++i)
        EXPECT_EQ(RecorderList[i].Drive, DriveList[i == 0 ? 0 : i + 1].Drive); // one record in both lists

    struct TModes {
        int Index;
        std::uint8_t Read, Can, SAO, DAO, TAO;
        std::int16_t MaxRead, MaxWrite;
        QStringList ReadSpeeds, WriteSpeeds;
    };
    // A speed of -1 is one the drive did not supply, and it goes with the full list. Rows 4 and 5
    // have no capabilities, yet count as recorders through the write modes they accepted. In row 0
    // the maximum of 48 is added after Max; in row 2 the 24 is not, so 20x follows Max directly.
    const TModes modes[] = {
        {0, 1, 1, 1, 1, 1, 40, 48, AllSpeeds, QStringList{"Max", "48x"} + AllSpeeds.mid(1)},
        {1, 1, 0, 0, 0, 0, 40, -1, AllSpeeds, AllSpeeds}, // no write speed in a short page
        {2, 1, 1, 0, 0, 1, 40, 24, AllSpeeds, QStringList{"Max"} + AllSpeeds.mid(3)},
        {3, 1, 1, 1, 1, 1, 40, 48, AllSpeeds, QStringList{"Max", "48x"} + AllSpeeds.mid(1)},
        {4, 0, 1, 1, 0, 1, -1, -1, AllSpeeds, AllSpeeds}, // capabilities unreadable
        {5, 0, 1, 1, 1, 1, -1, -1, AllSpeeds, AllSpeeds}, // current values only
    };
    for (const TModes& m : modes) {
        const TDriveData& d = Listed(m.Index);
        EXPECT_EQ(d.CapabilitiesRead, m.Read) << m.Index;
        EXPECT_EQ(d.CanRecord, m.Can) << m.Index;
        EXPECT_EQ(d.SAOSupported, m.SAO) << m.Index;
        EXPECT_EQ(d.DAOSupported, m.DAO) << m.Index;
        EXPECT_EQ(d.TAOSupported, m.TAO) << m.Index;
        EXPECT_EQ(d.MaxReadSpeed, m.MaxRead) << m.Index;
        EXPECT_EQ(d.MaxWriteSpeed, m.MaxWrite) << m.Index;
        EXPECT_EQ(Texts(*d.ReadSpeeds), m.ReadSpeeds) << m.Index;
        EXPECT_EQ(Texts(*d.WriteSpeeds), m.WriteSpeeds) << m.Index;
    }
    EXPECT_EQ(Listed(0).HostAdapter, 0);
    EXPECT_EQ(Listed(0).Target, 0);
    EXPECT_EQ(Listed(3).HostAdapter, 1);
    EXPECT_EQ(Listed(4).Target, 6);
    EXPECT_EQ(Listed(0).ProductID, "PX-W4824TA");
    EXPECT_EQ(Listed(2).MaxReadSpeedKB, 7128);
    EXPECT_EQ(Listed(2).MaxWriteSpeedKB, 4234);
    EXPECT_EQ(Listed(1).CDRRead, 1); // neither CD-R read nor write reported: taken as a reader
    EXPECT_EQ(Listed(1).CDRWrite, 0);
    EXPECT_EQ(Listed(1).PageLength, 0x12);

    // Probing wrote nothing: every write parameters page had the test bit (and kept the
    // underrun-free recording both recorders report), in the order session-at-once, raw,
    // track-at-once.
    for (int target : {0, 5}) {
        std::vector<std::uint8_t> writeTypes;
        for (const TLoggedCommand& c : Drive(0, target).Log().Entries()) {
            EXPECT_NE(c.Opcode(), 0x2A);
            EXPECT_NE(c.Opcode(), 0xAA);
            // The payload starts with an 8-byte mode parameter header, so page byte 2, which holds
            // the write type and its flags, is at index 10.
            if (c.Opcode() == 0x55)
                writeTypes.push_back(std::uint8_t(c.Payload[8 + 2]));
        }
        // 0x52 is 0x40 (underrun-free) + 0x10 (test write) + 2 (session-at-once); 3 and 1 in the
        // low bits are raw and track-at-once. The drive at target 5 accepts track-at-once alone,
        // but is still asked for the other two.
        EXPECT_EQ(writeTypes, (std::vector<std::uint8_t>{0x52, 0x53, 0x51})) << target;
    }
    EXPECT_EQ(Drive(0, 3).Log().Entries().size(), 1u); // the disk: INQUIRY only
}

TEST_F(DriveScan, ReadsEveryCapabilityFieldOfTheStandardRecorder) {
    Attach(0, 4, Profile("standard"));
    Scan();
    ASSERT_EQ(DriveList.size(), 1u);
    const TDriveData& d = Listed(0);
    // Paired by position with the expected array below, so a field added or moved here needs the
    // same change there.
    const std::uint8_t flags[] = {d.PageLength,
                                  d.Method2,
                                  d.CDRWRead,
                                  d.CDRRead,
                                  d.TestWrite,
                                  d.CDRWWrite,
                                  d.CDRWrite,
                                  d.BufferUnderrunFree,
                                  d.MultiSession,
                                  d.Mode2Form2,
                                  d.Mode2Form1,
                                  d.DigitalPort2,
                                  d.DigitalPort1,
                                  d.Composite,
                                  d.AudioPlay,
                                  d.ReadBarCode,
                                  d.UPC,
                                  d.ISRC,
                                  d.C2Pointers,
                                  d.RWDeinterleaved,
                                  d.RWSupported,
                                  d.CDDAStreamAccurate,
                                  d.CDDACommands,
                                  d.Eject,
                                  d.PreventJumper,
                                  d.LockState,
                                  d.Lock,
                                  d.SoftwareSlotSelection,
                                  d.SupportsDiscPresent,
                                  d.SeparateChannelMute,
                                  d.SeparateVolumeLevels,
                                  d.LSBF,
                                  d.RCK,
                                  d.BCK};
    const std::uint8_t expected[] = {0x18, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1,
                                     1,    0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(flags), std::end(flags), std::begin(expected), std::end(expected)));
    EXPECT_EQ(d.LoadingMechanism, "001");
    EXPECT_EQ(d.BCKLength, "00");
    EXPECT_EQ(d.VolumeLevels, 256);
    EXPECT_EQ(d.BufferSize, 2048);
    // 7056 is 40 x 176.4 and 8467 is 48 x 176.4 rounded down, so a whole-number division by 176
    // gives 40 and 48.
    EXPECT_EQ(d.MaxReadSpeedKB, 7056);
    EXPECT_EQ(d.CurrentReadSpeed, 7056);
    EXPECT_EQ(d.MaxWriteSpeedKB, 8467);
    EXPECT_EQ(d.CurrentWriteSpeed, 8467);
    EXPECT_EQ(DriveList[0].Text, "00:04  TARNWICK EMULATED CD-RW 1.00");
    // The drive's write parameters page is kept for later burns; copies share it.
    TDriveData copy = d;
    EXPECT_EQ(copy.ModePage, d.ModePage);
    // The stored answer still has its 8-byte header in front, so the page code is at index 8.
    EXPECT_EQ((*d.ModePage)[8], 0x05);
}

// One bit of the capabilities page at a time: each sets its own field and no other.
TEST(DriveCapabilities, EachBitOfThePageSetsItsOwnField) {
    using TField = std::uint8_t TDriveData::*;
    using D = TDriveData;
    const TField fields[] = {&D::Method2,
                             &D::CDRWRead,
                             &D::CDRRead,
                             &D::TestWrite,
                             &D::CDRWWrite,
                             &D::CDRWrite,
                             &D::BufferUnderrunFree,
                             &D::MultiSession,
                             &D::Mode2Form2,
                             &D::Mode2Form1,
                             &D::DigitalPort2,
                             &D::DigitalPort1,
                             &D::Composite,
                             &D::AudioPlay,
                             &D::ReadBarCode,
                             &D::UPC,
                             &D::ISRC,
                             &D::C2Pointers,
                             &D::RWDeinterleaved,
                             &D::RWSupported,
                             &D::CDDAStreamAccurate,
                             &D::CDDACommands,
                             &D::Eject,
                             &D::PreventJumper,
                             &D::LockState,
                             &D::Lock,
                             &D::SoftwareSlotSelection,
                             &D::SupportsDiscPresent,
                             &D::SeparateChannelMute,
                             &D::SeparateVolumeLevels,
                             &D::LSBF,
                             &D::RCK,
                             &D::BCK};
    struct TBit {
        int Byte, Bit;
        TField Field; // null: a bit of one of the texts
        const char *Mechanism, *Bck;
    };
    // In rows with a field, both texts stay at zeros. The last five rows do the reverse: byte 6
    // bit 7 gives 100 in LoadingMechanism, byte 17 bit 4 gives 01 in BCKLength, and no flag may
    // follow the bit.
    const TBit bits[] = {
        {2, 2, &D::Method2, "000", "00"},
        {2, 1, &D::CDRWRead, "000", "00"},
        {2, 0, &D::CDRRead, "000", "00"},
        {3, 2, &D::TestWrite, "000", "00"},
        {3, 1, &D::CDRWWrite, "000", "00"},
        {3, 0, &D::CDRWrite, "000", "00"},
        {4, 7, &D::BufferUnderrunFree, "000", "00"},
        {4, 6, &D::MultiSession, "000", "00"},
        {4, 5, &D::Mode2Form2, "000", "00"},
        {4, 4, &D::Mode2Form1, "000", "00"},
        {4, 3, &D::DigitalPort2, "000", "00"},
        {4, 2, &D::DigitalPort1, "000", "00"},
        {4, 1, &D::Composite, "000", "00"},
        {4, 0, &D::AudioPlay, "000", "00"},
        {5, 7, &D::ReadBarCode, "000", "00"},
        {5, 6, &D::UPC, "000", "00"},
        {5, 5, &D::ISRC, "000", "00"},
        {5, 4, &D::C2Pointers, "000", "00"},
        {5, 3, &D::RWDeinterleaved, "000", "00"},
        {5, 2, &D::RWSupported, "000", "00"},
        {5, 1, &D::CDDAStreamAccurate, "000", "00"},
        {5, 0, &D::CDDACommands, "000", "00"},
        {6, 3, &D::Eject, "000", "00"},
        {6, 2, &D::PreventJumper, "000", "00"},
        {6, 1, &D::LockState, "000", "00"},
        {6, 0, &D::Lock, "000", "00"},
        {7, 3, &D::SoftwareSlotSelection, "000", "00"},
        {7, 2, &D::SupportsDiscPresent, "000", "00"},
        {7, 1, &D::SeparateChannelMute, "000", "00"},
        {7, 0, &D::SeparateVolumeLevels, "000", "00"},
        {17, 3, &D::LSBF, "000", "00"},
        {17, 2, &D::RCK, "000", "00"},
        {17, 1, &D::BCK, "000", "00"},
        {6, 7, nullptr, "100", "00"},
        {6, 6, nullptr, "010", "00"},
        {6, 5, nullptr, "001", "00"},
        {17, 5, nullptr, "000", "10"},
        {17, 4, nullptr, "000", "01"},
    };
    for (const TBit& b : bits) {
        SCOPED_TRACE(QString("byte %1 bit %2").arg(b.Byte).arg(b.Bit).toStdString());
        TDriveProfile profile = Profile("standard");
        // Overwrites the seven page bytes that hold the bits under test, zeros included, so none
        // of the standard profile's own bits remain there. For byte 4 bit 7, byte 4 becomes 0x80
        // and the other six become 0.
        for (int offset : {2, 3, 4, 5, 6, 7, 17})
            profile.Page2ABytes.push_back({offset, std::uint8_t(offset == b.Byte ? 1 << b.Bit : 0)});
        auto bus = std::make_unique<TEmulatedBus>();
        bus->Attach(0, 0, std::make_shared<TEmulatedDrive>(profile));
        std::vector<std::unique_ptr<TScsiBus>> buses;
        buses.push_back(std::move(bus));
        TMMCUnit unit(std::move(buses));
        ASSERT_EQ(DriveList.size(), 1u);
        const TDriveData& d = *DriveList[0].Drive;
        // The rule below expects CDRRead as 1 in each row except the one for CDRWrite. In the rows
        // for text bits the field is null and matches nothing here, which leaves CDRRead as the
        // one flag that is set.
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            // A drive that reports neither CD-R reading nor writing is taken as a reader.
            const bool set = fields[i] == b.Field || (fields[i] == &D::CDRRead && b.Field != &D::CDRWrite);
            EXPECT_EQ(d.*fields[i], set ? 1 : 0) << "field " << i;
        }
        EXPECT_EQ(d.LoadingMechanism, b.Mechanism);
        EXPECT_EQ(d.BCKLength, b.Bck);
    }
}

TEST_F(DriveScan, AnEmptyBusListsNothing) {
    Scan();
    EXPECT_TRUE(DriveList.empty());
    EXPECT_TRUE(RecorderList.empty());
    FUnit.reset();
    EXPECT_TRUE(DriveList.empty());
}

TEST(SpeedList, ListsMaxTheDrivesOwnMaximumAboveFortyAndTheStandardSpeeds) {
    struct TCase {
        std::int16_t Max;
        QStringList Texts;
    };
    const QStringList all = {"Max", "40x", "30x", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"};
    // Standard speeds above the maximum are left out: 24 lies between 30 and 20, so 20x comes
    // right after Max and there is no 24x entry. A maximum above 40 does get an entry of its own.
    const TCase cases[] = {
        {-1, all},          {24, {"Max", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}},
        {40, all},          {48, QStringList{"Max", "48x"} + all.mid(1)},
        {1, {"Max", "1x"}}, {0, {"Max"}},
    };
    for (const TCase& c : cases) {
        // Starts with a leftover entry to show that BuildSpeedList replaces what the list holds
        // instead of appending to it.
        TSpeedList list{{"stale", 1}};
        BuildSpeedList(c.Max, list);
        EXPECT_EQ(Texts(list), c.Texts) << c.Max;
    }
    TSpeedList list;
    BuildSpeedList(48, list);
    // Max is the value 0xFFFF, not a multiple of 176. The 48x entry is calculated as 48 x 176 =
    // 8448, slightly below the 8467 the standard recorder reports.
    EXPECT_EQ(list[0].Speed, 0xFFFF);
    EXPECT_EQ(list[1].Speed, 48 * 176);
    EXPECT_EQ(list.back().Speed, 176);
}

TEST(SpeedList, InquiryStringDropsTrailingBlanksAndControlCharacters) {
    // TARNWICK fills bytes 8 to 15, bytes 16 to 19 hold a null, a tab, a blank and a 0x01, and
    // PLEXIFORM starts at byte 20.
    const std::uint8_t data[] = "xxxxxxxxTARNWICK\0\t \x01PLEXIFORM  1.0 ";
    EXPECT_EQ(InquiryString(data, 8, 8), "TARNWICK");
    EXPECT_EQ(InquiryString(data, 16, 4), "");
    EXPECT_EQ(InquiryString(data, 20, 11), "PLEXIFORM");
    // Trimming works from the end alone: bytes 29 to 34 are two blanks, 1.0 and a blank, and just
    // the last one goes.
    EXPECT_EQ(InquiryString(data, 29, 6), "  1.0");
}

} // namespace
