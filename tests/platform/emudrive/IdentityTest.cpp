// INQUIRY, MODE SENSE, MODE SELECT and readiness of the emulated drive, byte for byte.
#include "DriveCommands.h"

#include "platform/emudrive/EmulatedDrive.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// The lookup result is dereferenced unchecked, so the name has to be one of the existing profiles.
TEmulatedDrive MakeDrive(const char* profile) {
    return TEmulatedDrive(*ProfileByName(profile));
}

// Doubles as the mark of success in the case tables below, where it decides whether the data of an
// answer is examined.
const TSense NoSense{0, 0, 0};

// Blanks may group the digits freely; they are removed before decoding.
std::vector<std::uint8_t> Hex(const char* text) {
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The 8 zero bytes are the MODE SELECT(10) header. Its descriptor length is zero, so the page
// follows directly.
std::vector<std::uint8_t> Page05Select(const std::vector<std::uint8_t>& page) {
    std::vector<std::uint8_t> list(8, 0);
    list.insert(list.end(), page.begin(), page.end());
    return list;
}

// In 0x85 the top two bits ask for default values and the rest is page 05. The page starts after
// the 8-byte header and however many descriptor bytes the header announces in bytes 6 and 7.
std::vector<std::uint8_t> DefaultPage05(TEmulatedDrive& drive) {
    const TReply r = Send(drive, {0x5A, 0, 0x85, 0, 0, 0, 0, 0, 255, 0}, 255);
    return std::vector<std::uint8_t>(r.Data.begin() + 8 + Be16(r.Data, 6), r.Data.end());
}

// The command block announces only the real list, 60 bytes for a 52-byte page, while 155 bytes are
// sent. The drive has to go by the announced length and ignore the surplus.
TReply Select(TEmulatedDrive& drive, const std::vector<std::uint8_t>& page) {
    const std::vector<std::uint8_t> list = Page05Select(page);
    const auto n = static_cast<std::uint8_t>(list.size());
    std::vector<std::uint8_t> buffer = list;
    buffer.resize(155, 0); // the engine's fixed buffer, longer than the list
    return Send(drive, {0x55, 0x10, 0, 0, 0, 0, 0, 0, n, 0}, 0, buffer);
}

} // namespace

TEST(EmulatedDriveIdentity, InquiryAnswersTypeRemovableAndBlankPaddedStrings) {
    struct TCase {
        const char* Profile;
        std::uint8_t Allocation;
        std::uint8_t Type;
        size_t Size;
    };
    for (const TCase& c :
         {TCase{"standard", 36, 0x05, 36}, TCase{"disk", 36, 0x00, 36}, TCase{"standard", 5, 0x05, 5}}) {
        TEmulatedDrive drive = MakeDrive(c.Profile);
        // The buffer is always 96 bytes, so the size of the answer comes from the drive and the
        // allocation length: 36 in full, or 5 when only 5 are allowed.
        const TReply r = Send(drive, {0x12, 0, 0, 0, c.Allocation, 0}, 96);
        ASSERT_TRUE(r.Good()) << c.Profile;
        ASSERT_EQ(c.Size, r.Data.size());
        EXPECT_EQ(c.Type, r.Data[0]);
        EXPECT_EQ(0x80, r.Data[1]);
        if (c.Size == 36) {
            // 1F is the additional length, 31 bytes after the first five, which makes 36. The
            // names fill the last 28: 8 for the vendor, 16 for the product and 4 for the revision.
            std::vector<std::uint8_t> expected = Hex("0080 0002 1F00 0000");
            const std::string names = std::string("TARNWICK") +
                                      (c.Type ? "EMULATED CD-RW  " : "EMULATED DISK   ") +
                                      "1.00"; // blank padded
            expected.insert(expected.end(), names.begin(), names.end());
            expected[0] = c.Type;
            EXPECT_EQ(expected, r.Data);
        }
    }
    TEmulatedDrive disk = MakeDrive("disk");
    // The disk profile does not know MODE SENSE at all, so it reports an invalid opcode rather
    // than an invalid field.
    EXPECT_EQ((TSense{5, 0x20, 0}), Send(disk, {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 255, 0}, 255).Sense);
}

TEST(EmulatedDriveIdentity, ModeSenseHeadersAndPages) {
    struct TCase {
        const char* Profile;
        std::uint8_t PageByte;
        TSense Sense;
        // This length leaves out its own two bytes. For a page of 0x18 bytes it is 6 for the rest
        // of the header, 0x18, and 2 for the page's own header: 32, in an answer of 34 bytes.
        std::uint32_t ModeDataLength; // header [0-1]
        int DescriptorLength;
        std::uint8_t PageCode, PageLength;
    };
    // Page bytes from 0x80 up ask for defaults, the others for current values, so 0xAA and 0x2A
    // name the same page. The no-default-pages drive refuses only the default form, whereas the
    // reader has no page 05 in either form. With page05-ps the page code comes back with its top
    // bit set.
    const TCase cases[] = {
        {"standard", 0xAA, NoSense, 6 + 0x18 + 2, 0, 0x2A, 0x18},
        {"standard", 0x2A, NoSense, 6 + 0x18 + 2, 0, 0x2A, 0x18},
        {"mmc3", 0xAA, NoSense, 0x2A, 0, 0x2A, 0x22}, // one write-speed descriptor
        {"reader", 0xAA, NoSense, 6 + 0x12 + 2, 0, 0x2A, 0x12},
        {"standard", 0x85, NoSense, 6 + 0x32 + 2, 0, 0x05, 0x32},
        {"page05-ps", 0x85, NoSense, 6 + 0x32 + 2, 0, 0x85, 0x32},
        {"block-descriptor", 0x85, NoSense, 6 + 8 + 0x32 + 2, 8, 0x05, 0x32},
        {"no-default-pages", 0x85, {5, 0x24, 0}, 0, 0, 0, 0},
        {"no-default-pages", 0x05, NoSense, 6 + 0x32 + 2, 0, 0x05, 0x32},
        {"reader", 0x85, {5, 0x24, 0}, 0, 0, 0, 0},
        {"reader", 0x05, {5, 0x24, 0}, 0, 0, 0, 0},
        {"standard", 0x8E, {5, 0x24, 0}, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Profile) + " page byte " + std::to_string(c.PageByte));
        TEmulatedDrive drive = MakeDrive(c.Profile);
        const TReply r = Send(drive, {0x5A, 0, c.PageByte, 0, 0, 0, 0, 0, 255, 0}, 255);
        EXPECT_EQ(c.Sense, r.Sense);
        // A refused command has no page to examine, and indexing its data would run past the end.
        if (!(c.Sense == NoSense))
            continue;
        ASSERT_EQ(c.ModeDataLength + 2, r.Data.size());
        EXPECT_EQ(c.ModeDataLength, Be16(r.Data, 0));
        EXPECT_EQ(c.DescriptorLength, static_cast<int>(Be16(r.Data, 6)));
        // A block descriptor moves the page: with 8 descriptor bytes it starts at 16 instead of 8.
        EXPECT_EQ(c.PageCode, r.Data[8 + c.DescriptorLength]);
        EXPECT_EQ(c.PageLength, r.Data[9 + c.DescriptorLength]);
    }

    // The standard recorder's whole answers: header and page 2A (CD-R/RW read and write, test
    // write; audio play, mode 2 forms, multi-session, underrun-free recording; CD-DA commands,
    // accurate, R-W, ISRC, UPC;
    // lock, eject, tray; 40x read, 256 volume levels, 2,048 KB, 48x write), then page 05's
    // defaults (track-at-once, data, Mode 1, a 150-block audio pause).
    TEmulatedDrive drive = MakeDrive("standard");
    EXPECT_EQ(Hex("0020 0000 0000 0000"
                  "2A18 0707 F167 2903 1B90 0100 0800 1B90 0000 2113 2113 0000 0000"),
              Send(drive, {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 255, 0}, 255).Data);
    std::vector<std::uint8_t> page05 = Hex("0532 0104 0800 0000 0000 0000 0000 0096");
    page05.resize(0x34, 0); // catalogue number, ISRC and sub-header: zero
    EXPECT_EQ(page05, DefaultPage05(drive));
    TEmulatedDrive small = MakeDrive("small-buffer");
    // Offset 20 is byte 12 of page 2A, the buffer size in KB, where the standard drive reports
    // 0x0800.
    EXPECT_EQ(256u, Be16(Send(small, {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 255, 0}, 255).Data, 20));

    // A short allocation truncates; the mode data length still tells the whole.
    const TReply shortAnswer = Send(drive, {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 10, 0}, 255);
    // The 10 bytes are the header and the first two bytes of the page.
    ASSERT_EQ(10u, shortAnswer.Data.size());
    EXPECT_EQ(6u + 0x18 + 2, Be16(shortAnswer.Data, 0));
}

TEST(EmulatedDriveIdentity, SetCdSpeedShowsInCurrentPage2A) {
    TEmulatedDrive drive = MakeDrive("mmc3");
    // Bytes 2 and 3 are the read speed, where FFFF asks for the maximum; bytes 4 and 5 are the
    // write speed, 0x0580 or 1408 KB/s.
    ASSERT_TRUE(Send(drive, {0xBB, 0, 0xFF, 0xFF, 0x05, 0x80, 0, 0, 0, 0, 0, 0}).Good()); // write 1408 (8x)
    const std::vector<std::uint8_t> current = Send(drive, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, 255).Data;
    // The page starts at 8, so the second number is the offset within it. The read speed stays at
    // its maximum, and the write speed must show in both places where the page reports it.
    EXPECT_EQ(7056u, Be16(current, 8 + 14));
    EXPECT_EQ(1408u, Be16(current, 8 + 20));
    EXPECT_EQ(1408u, Be16(current, 8 + 28));
    EXPECT_EQ(1u, Be16(current, 8 + 30)) << "one write-speed descriptor";
    // Default values must not follow the selected speed.
    const std::vector<std::uint8_t> defaults = Send(drive, {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 255, 0}, 255).Data;
    EXPECT_EQ(8467u, Be16(defaults, 8 + 20));
    // FFFF as write speed cancels the earlier limit and brings back the maximum of 8467.
    ASSERT_TRUE(Send(drive, {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}).Good());
    EXPECT_EQ(8467, drive.WriteSpeed());
}

TEST(EmulatedDriveIdentity, ModeSelectValidatesAndLatchesPage05) {
    struct TCase {
        const char* Profile;
        std::uint8_t WriteType, TrackMode, BlockType, SessionFormat;
        TSense Sense;
    };
    const TSense Invalid{5, 0x26, 0};
    // In the write type, 0x10 requests a test write and the low digit selects the mode: 1
    // track-at-once, 2 session-at-once, 3 raw. Track mode and block type must agree on audio or
    // data: 0x04 with block type 0 is refused, and so is 0x00 with 8. The named profiles then
    // refuse types the standard drive accepts.
    const TCase cases[] = {
        {"standard", 0x12, 0x00, 0, 0x00, NoSense},      // session-at-once probe, test write
        {"standard", 0x13, 0x00, 1, 0x00, NoSense},      // raw + 16 P-Q, test write
        {"standard", 0x11, 0x00, 0, 0x00, NoSense},      // track-at-once audio
        {"standard", 0x01, 0xC4, 8, 0x00, NoSense},      // data disc, multi-session
        {"standard", 0x01, 0x04, 13, 0x20, NoSense},     // Mode 2
        {"standard", 0x01, 0x00, 8, 0x00, Invalid},      // audio track with a data block type
        {"standard", 0x01, 0x04, 0, 0x00, Invalid},      // data track with the audio block type
        {"standard", 0x05, 0x00, 0, 0x00, Invalid},      // unknown write type
        {"standard", 0x02, 0x44, 0, 0x00, {5, 0x26, 2}}, // reserved multi-session field
        {"standard", 0x02, 0x00, 0, 0x30, {5, 0x26, 2}}, // unknown session format
        {"raw96-only", 0x13, 0x00, 1, 0x00, Invalid},    {"raw96-only", 0x13, 0x00, 3, 0x00, NoSense},
        {"tao-only", 0x12, 0x00, 0, 0x00, Invalid},      {"no-test-write", 0x11, 0x00, 0, 0x00, Invalid},
        {"no-test-write", 0x01, 0x00, 0, 0x00, NoSense}, {"reader", 0x01, 0x00, 0, 0x00, Invalid},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Profile) + " write type " + std::to_string(c.WriteType));
        TEmulatedDrive drive = MakeDrive(c.Profile);
        const QByteArray defaults = drive.DefaultPage05();
        // Each case starts from the drive's own default page and changes only the fields under
        // test, so a refusal can be traced to them.
        std::vector<std::uint8_t> page(defaults.begin(), defaults.end());
        // The top bit of this byte is reserved in MODE SELECT, though a page from MODE SENSE may
        // have it set.
        page[0] = 0x05;
        page[2] = c.WriteType;
        page[3] = c.TrackMode;
        page[4] = c.BlockType;
        page[8] = c.SessionFormat;
        // Taken before the command, because a refused selection must leave the current page
        // exactly as it was, with no field half applied.
        const QByteArray before = drive.CurrentPage05();
        const TReply r = Select(drive, page);
        EXPECT_EQ(c.Sense, r.Sense);
        const QByteArray expected =
            c.Sense == NoSense ? QByteArray(reinterpret_cast<const char*>(page.data()), page.size()) : before;
        EXPECT_EQ(expected, drive.CurrentPage05());
        if (c.Sense == NoSense) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page.data()), page.size()),
                      drive.Log().LastModeSelectPage());
            const std::vector<std::uint8_t> current =
                Send(drive, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 255, 0}, 255).Data;
            // The selection is read back through MODE SENSE as well, past the 8-byte header, so
            // the host's view is tested and not just the drive object.
            EXPECT_EQ(c.WriteType, current[8 + 2]) << "the current page shows the selection";
        }
    }

    // A parameter list longer than the data sent, and a page of the wrong length.
    TEmulatedDrive drive = MakeDrive("standard");
    // The command announces 60 bytes but only 20 are sent, which is a parameter list length error
    // and not a bad field.
    EXPECT_EQ((TSense{5, 0x1A, 0}),
              Send(drive, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, 0, std::vector<std::uint8_t>(20, 0)).Sense);
    std::vector<std::uint8_t> page = DefaultPage05(drive);
    // The page agrees with itself, 0x30 bytes after its two header bytes making 0x32 in all, but
    // page 05 has a length of 0x32, so it is refused.
    page[1] = 0x30;
    page.resize(0x32);
    EXPECT_EQ((TSense{5, 0x26, 0}), Select(drive, page).Sense);
}

TEST(EmulatedDriveIdentity, ReadinessTrayAndPrevent) {
    TEmulatedDrive drive = MakeDrive("standard");
    const std::initializer_list<std::uint8_t> tur = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ((TSense{2, 0x3A, 1}), Send(drive, tur).Sense) << "no disc";
    // After a disc goes in, the drive reports twice that it is becoming ready and then once that
    // the medium may have changed. Only after these three answers is it ready.
    drive.SetLoadBehaviour(2, true);
    drive.InsertDisc(TDisc::Recordable(TMedium::CdR80, {}, nullptr));
    // This INQUIRY uses up none of the pending answers: the sequence below still starts with both
    // not-ready replies.
    ASSERT_TRUE(Send(drive, {0x12, 0, 0, 0, 36, 0}, 36).Good()) << "INQUIRY needs no medium";
    const TSense expected[] = {{2, 0x04, 1}, {2, 0x04, 1}, {6, 0x28, 0}, NoSense, NoSense};
    for (const TSense& s : expected)
        EXPECT_EQ(s, Send(drive, tur).Sense);

    // Stop leaves the drive ready; prevent blocks eject in 6- and 12-byte forms.
    EXPECT_TRUE(Send(drive, {0x1B, 0, 0, 0, 0, 0}).Good());
    EXPECT_TRUE(Send(drive, tur).Good());
    // The prevent flag is bit 0 of byte 4 in both lengths of the command block.
    EXPECT_TRUE(Send(drive, {0x1E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).Good());
    // In byte 4, bit 1 moves the tray and bit 0 starts the disc: 2 ejects and 3 loads.
    EXPECT_EQ((TSense{5, 0x53, 2}), Send(drive, {0x1B, 0, 0, 0, 2, 0}).Sense);
    EXPECT_TRUE(Send(drive, {0x1E, 0, 0, 0, 0, 0}).Good());
    EXPECT_TRUE(Send(drive, {0x1B, 0, 0, 0, 2, 0}).Good());
    // Qualifier 2 means an open tray; the empty but closed drive above answered 1.
    EXPECT_EQ((TSense{2, 0x3A, 2}), Send(drive, tur).Sense) << "tray open";
    EXPECT_EQ((TSense{2, 0x3A, 2}), Send(drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100).Sense);
    EXPECT_TRUE(Send(drive, {0x1B, 0, 0, 0, 3, 0}).Good());
    // The disc stayed on the tray, so closing it begins the same not-ready sequence again.
    EXPECT_EQ((TSense{2, 0x04, 1}), Send(drive, tur).Sense) << "loading again";
    // The drive is still loading here, yet it reports the opcode: an unknown command is refused
    // before readiness is considered.
    EXPECT_EQ((TSense{5, 0x20, 0}), Send(drive, {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8).Sense)
        << "an unknown opcode";
}
