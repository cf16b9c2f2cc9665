/*
 * Checks what TMMCDReader reports about a drive and its disc, how it scales samples and when it
 * refuses a change, using image discs in the drive list. A reader gets its drive through
 * SetDeviceID, and ReadDiscTOC has to succeed before the disc identity is more than 0. Times
 * travel as packed values that the MSF helpers convert, and positions carry 150 frames that the
 * sector numbers of the image lack. Device, mode, speed and range are set while the device is
 * closed, since between Open and Close such changes throw.
 */
#include "ripper/MMCDRead.h"

#include "RipperDiscs.h"
#include "audio/wave/MMPCMSup.h"
#include "support/FakeSleeper.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CDReader = TRipperDiscs;

// The minute is the lowest byte, then come second and frame: 0x4A3B01 gives 01:59:74.
QString MsfText(std::uint32_t msf) {
    return QString::asprintf("%02u:%02u:%02u", msf & 0xFF, (msf >> 8) & 0xFF, (msf >> 16) & 0xFF);
}

// Writes the table in the same rows as CdInfoToc, so the two lists compare as text: number, MSF,
// sector, kind, copy flag and pre-emphasis. The end of the last track serves as the lead-out.
QStringList ReaderToc(const TMMCDReader& r) {
    QStringList rows;
    std::uint32_t leadOut = 0;
    for (std::uint32_t i = 0; i < r.TrackList().Count; ++i) {
        const TCddaTrackEntry e = r.GetTrackEntry(int(i));
        rows << QString("%1 %2 %3 %4 %5 %6")
                    .arg(e.Number)
                    .arg(MsfText(e.Start))
                    .arg(MSFToFrames(e.Start) - 150)
                    .arg(e.Type == 1 ? "audio" : "data", e.CopyFlag ? "yes" : "no",
                         e.PreEmphasis ? "yes" : "no");
        leadOut = MSFToFrames(e.Start) + MSFToFrames(e.Length);
    }
    if (!rows.isEmpty())
        rows << QString("170 %1 %2 leadout no no").arg(MsfText(FramesToMSF(leadOut))).arg(leadOut - 150);
    return rows;
}

} // namespace

TEST_F(CDReader, TableOfContentsEqualsCdInfo) {
    auto disc = [](std::vector<TCueTrackLayout> tracks) {
        TCueDiscLayout layout;
        layout.Tracks = std::move(tracks);
        return layout;
    };
    const std::pair<const char*, TCueDiscLayout> cases[] = {
        {"audio", AudioDisc({300, 451, 77})},
        {"enhanced", disc({CueAudio(300), CueAudio(226), CueData(400)})},
        {"datafirst", disc({CueData(400), CueAudio(300), CueAudio(151)})},
        {"flags",
         disc({CueAudio(100, true, true), CueAudio(100, true), CueAudio(100, false, true), CueAudio(100)})},
        {"single", AudioDisc({1})},
    };
    for (const auto& [name, layout] : cases) {
        SCOPED_TRACE(name);
        const int drive = Insert(layout, name);
        TMMCDReader r;
        r.SetDeviceID(drive);
        ASSERT_TRUE(r.ReadDiscTOC());
        const QStringList expected = CdInfoToc(Disc.Cue);
        // Guards the comparison below, as two empty lists would be equal too. The extra row is the
        // lead-out.
        ASSERT_EQ(expected.size(), int(layout.Tracks.size()) + 1);
        EXPECT_EQ(ReaderToc(r), expected);
    }
}

TEST_F(CDReader, CdTextTitlesAndIsrcCodes) {
    TCueDiscLayout layout;
    layout.Tracks = {CueText(300, "First Song", "Singer", "USABC0000001"),
                     CueText(200, "Second", "", "GBXYZ9900002"), CueAudio(100)};
    layout.Title = "The Album";
    layout.Performer = "The Band";
    const int drive = Insert(layout);
    TMMCDReader r;
    r.SetDeviceID(drive);
    ASSERT_TRUE(r.ReadDiscTOC());
    ASSERT_TRUE(r.ReadDiscCDText());
    ASSERT_EQ(r.GetTextBlockCount(), 1);
    // Entry 0 describes the whole disc and entry n track n; a track without text still has an
    // entry, with an empty title.
    const TCddaTextBlock& text = r.GetTextBlock(0);
    EXPECT_EQ(text.Entries[0].Title, "The Album");
    EXPECT_EQ(text.Entries[0].Performer, "The Band");
    EXPECT_EQ(text.Entries[1].Title, "First Song");
    EXPECT_EQ(text.Entries[1].Performer, "Singer");
    EXPECT_EQ(text.Entries[2].Title, "Second");
    EXPECT_EQ(text.Entries[3].Title, "");
    // Track 3 has no code, and 0, 4 and -1 are outside the disc; these all give an empty string
    // and no error.
    const std::pair<int, QString> isrc[] = {
        {1, "USABC0000001"}, {2, "GBXYZ9900002"}, {3, ""}, {0, ""}, {4, ""}, {-1, ""}};
    for (const auto& [track, code] : isrc)
        EXPECT_EQ(r.GetTrackISRC(track), code) << track;
    EXPECT_TRUE(r.SupportsISRC());
}

TEST_F(CDReader, DrivesAreListedWithLettersAndNames) {
    const int first = Insert(AudioDisc({100}), "one");
    const int second = Insert(AudioDisc({100}), "two");
    TMMCDReader r;
    ASSERT_GE(int(r.Devices().size()), second + 1);
    // A new reader has no device chosen, and asking it for a name gives this text, not an
    // exception, unlike selecting drive 99 below.
    EXPECT_EQ(r.DeviceName(), "Invalid DeviceID");
    EXPECT_EQ(r.DriveLetter(), "Invalid DeviceID");
    r.SetDeviceID(first);
    EXPECT_TRUE(r.DeviceName().endsWith("one.cue"));
    EXPECT_EQ(r.DriveLetter(), QString(QChar('D' + first)));
    r.SetDeviceID(second);
    EXPECT_TRUE(r.DeviceName().endsWith("two.cue"));
    EXPECT_EQ(r.DriveLetter(), QString(QChar('D' + second)));
    r.SetDeviceType(dtPLEXTOR);
    EXPECT_EQ(r.DeviceType(), dtPLEXTOR);
    EXPECT_STREQ(DriveTypeNames[r.DeviceType()], "PLEXTOR");
    EXPECT_THROW(r.SetDeviceID(99), EMMCDDAError);
}

TEST_F(CDReader, DiscIdentity) {
    // Starts sum as m * 65,536 + s * 256 + f; under four tracks the last start and length
    // in frames and 1 are added.
    struct TCase {
        std::vector<int> Frames;
        // For {300, 75} the tracks start at frames 150 and 450, or 00:02:00 and 00:06:00, giving
        // 512 + 1,536; with 450 + 75 + 1 on top the identity is 2,574.
        std::uint32_t Identity;
    } cases[] = {
        {{300}, (2 << 8) + (150 + 300 + 1)},
        {{300, 75}, (2 << 8) + (6 << 8) + (450 + 75 + 1)},
        {{75, 75, 75}, (2 << 8) + (3 << 8) + (4 << 8) + (300 + 75 + 1)},
        {{4500, 75, 75, 75}, (2 << 8) + (1 << 16) + (2 << 8) + (1 << 16) + (3 << 8) + (1 << 16) + (4 << 8)},
        {std::vector<int>(10, 80), 0},
    };
    // Ten tracks are not under four, so the starts alone count. The second one is frame 230,
    // 00:03:05, and adds 3 * 256 + 5 = 773.
    for (int i = 0; i < 10; ++i) {
        const std::uint32_t f = 150 + 80 * i;
        cases[4].Identity += (f / 4500) * 65536 + (f / 75 % 60) * 256 + f % 75;
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Frames.size());
        const int drive = Insert(AudioDisc(c.Frames), QString("d%1").arg(c.Frames.size()));
        TMMCDReader r;
        r.SetDeviceID(drive);
        EXPECT_EQ(r.GetDiscIdentity(), 0u);
        ASSERT_TRUE(r.ReadDiscTOC());
        EXPECT_EQ(r.GetDiscIdentity(), c.Identity);
    }
}

TEST(CDReaderTypes, MsfHelpers) {
    EXPECT_EQ(MSFToFrames(0x00000000), 0u);
    EXPECT_EQ(MSFToFrames(0x4A3B01), 1u * 4500 + 59 * 75 + 74); // 01:59:74
    EXPECT_EQ(MSFToFrames(0x000200), 150u);
    std::uint8_t m = 0, s = 0, f = 0;
    EXPECT_EQ(FramesToMSF(4500 * 79 + 75 * 59 + 74, &m, &s, &f), 0x4A3B4Fu);
    EXPECT_EQ(std::tuple(m, s, f), std::tuple(79, 59, 74));
    // The values sit on both sides of a full second and a full minute; 359,999 is 79:59:74, the
    // last frame below 80 minutes.
    for (std::uint32_t frames : {0u, 1u, 74u, 75u, 4499u, 4500u, 359999u})
        EXPECT_EQ(MSFToFrames(FramesToMSF(frames)), frames);
    EXPECT_EQ(MSFToSeconds(0x4A3B4F), 79u * 60 + 59);
    EXPECT_EQ(DriveTypeNames.size(), 25u);
    EXPECT_STREQ(DriveTypeNames[dtAUTO], "AutoDetect");
    EXPECT_STREQ(DriveTypeNames[dtYAMAHA], "YAMAHA");
}

TEST(CDReaderTypes, TheGFlagArgument) {
    for (const char* yes : {"/G", "/g", "-g", "-G"})
        EXPECT_TRUE(TMMCDReader::IsGFlag(yes)) << yes;
    // The argument must be exactly two characters, a slash or dash and then g in either case; a
    // trailing space is enough to fail.
    for (const char* no : {"/Gx", "G", "--G", "/G ", "", "/", "-GG"})
        EXPECT_FALSE(TMMCDReader::IsGFlag(no)) << no;
}

TEST_F(CDReader, CopyVolumeScalesAndClips) {
    const int drive = Insert(AudioDisc({20}));
    // At 16,384 samples pass unchanged, so 8,192 halves and 32,768 doubles them; beyond 0 to
    // 32,768 the setter stores the nearest bound.
    struct TCase {
        int Volume, Stored;
    } cases[] = {{16384, 16384}, {8192, 8192}, {32768, 32768}, {40000, 32768}, {-1, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Volume);
        TMMCDReader r;
        r.SetDeviceID(drive);
        r.SetCopyVolume(c.Volume);
        EXPECT_EQ(r.CopyVolume(), c.Stored);
        r.SetCopyRange(FramesToMSF(150 + 5), FramesToMSF(2));
        r.Open();
        r.Start();
        QByteArray buffer(2 * 2352, 0);
        TMMWaveHdr h;
        h.lpData = buffer.data();
        h.dwBufferLength = std::uint32_t(buffer.size());
        bool more = true;
        r.BufferLoad(&h, more);
        r.Stop();
        r.Close();
        ASSERT_EQ(h.dwBytesRecorded, std::uint32_t(buffer.size()));
        const QByteArray source = Disc.Slice(5, 2);
        for (int i = 0; i < buffer.size(); i += 2) {
            // Samples are little-endian. The bytes go through unsigned first, as a negative low
            // byte would otherwise fill the high one with ones.
            const int in = std::int16_t(std::uint8_t(source[i]) | std::uint8_t(source[i + 1]) << 8);
            const int out = std::int16_t(std::uint8_t(buffer[i]) | std::uint8_t(buffer[i + 1]) << 8);
            // At double volume 20,000 becomes 40,000 and is held at 32,767. One step of difference
            // is allowed, since -3 at half volume is -1.5, which this division makes -1 and a
            // shift would make -2.
            const int expected = std::clamp(int(std::int64_t(in) * c.Stored / 16384), -32768, 32767);
            ASSERT_NEAR(out, expected, 1) << "sample " << i / 2 << " from " << in;
        }
    }
}

TEST_F(CDReader, RefusalsWhileReadingAndAForeignFormat) {
    const int drive = Insert(AudioDisc({50}));
    TMMCDReader r;
    r.SetDeviceID(drive);
    TWaveFormatEx mono{};
    BuildPCMWaveFormat(&mono, 16, 1, 44100);
    EXPECT_THROW(r.SetPWaveFormat(&mono), EMMCDDAError);
    r.SetCopyRange(FramesToMSF(150), FramesToMSF(50));
    r.Open();
    // Each of these would alter the read in progress, and the text must say that the device is
    // open, whatever the value passed.
    const std::function<void()> refused[] = {[&] { r.SetDeviceID(-1); }, [&] { r.SetCopyMode(cmSync); },
                                             [&] { r.SetIgnoreSpeed(true); }, [&] { r.SetReadSpeed(353); },
                                             [&] { r.SetCopyRange(0, 0); }};
    for (const auto& change : refused) {
        try {
            change();
            ADD_FAILURE() << "a change while reading was taken";
        } catch (const EMMCDDAError& e) {
            EXPECT_STREQ(e.what(), "Change to property while device was open");
        }
    }
    r.Close();
    EXPECT_NO_THROW(r.SetCopyMode(cmSync));
    EXPECT_EQ(r.CopyMode(), cmSync);
}

TEST_F(CDReader, BlockCountStaysWithinOneToFifty) {
    TMMCDReader r;
    EXPECT_EQ(r.BlockCount(), 10);
    for (auto [in, out] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {26, 26}, {50, 50}, {51, 50}}) {
        r.SetBlockCount(in);
        EXPECT_EQ(r.BlockCount(), out) << in;
    }
}

TEST_F(CDReader, DetectSpeeds) {
    const int drive = Insert(AudioDisc({10}));
    // Default, stored as 0xFFFF, heads the list, followed by the speeds up to the drive's maximum
    // in kilobytes a second: 1,411 is 8 times 176.4, so 8 X is still in. Ignoring speeds leaves
    // the default alone.
    struct TCase {
        int Max;
        bool Ignore;
        QStringList Texts;
        std::vector<int> Speeds;
    } cases[] = {
        {176, false, {"Default", " 1.00 X"}, {0xFFFF, 176}},
        {1411,
         false,
         {"Default", " 1.00 X", " 2.00 X", " 3.00 X", " 4.00 X", " 6.00 X", " 8.00 X"},
         {0xFFFF, 176, 353, 529, 706, 1058, 1411}},
        {1411, true, {"Default"}, {0xFFFF}},
    };
    for (const TCase& c : cases) {
        TCdDriveList::Instance().Drive(drive)->SetMaxSpeed(c.Max);
        TMMCDReader r;
        r.SetDeviceID(drive);
        r.SetIgnoreSpeed(c.Ignore);
        r.DetectSpeeds();
        QStringList texts;
        std::vector<int> speeds;
        for (const TMMCDSpeed& s : r.SpeedList()) {
            texts << s.Text;
            speeds.push_back(s.Speed);
        }
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(speeds, c.Speeds);
    }
}

TEST_F(CDReader, DoorPlayAndLockOnAnImage) {
    const int drive = Insert(AudioDisc({750, 750, 750}));
    // Playing goes by this clock, so the test need not wait in real time. A track of 750 sectors
    // lasts ten seconds.
    TFakeSleeper clock;
    TMMCDReader r;
    r.SetDeviceID(drive);
    EXPECT_TRUE(r.IsReady());
    EXPECT_EQ(r.GetStatus(), 1);
    ASSERT_TRUE(r.ReadDiscTOC());
    const TCddaTrackEntry second = r.GetTrackEntry(1);
    r.PlayRange(second.Start, FramesToMSF(1500));
    EXPECT_EQ(r.GetStatus(), 2);
    EXPECT_EQ(r.GetCurrentTrack(), 2);
    clock.Sleep(10500); // ten and a half seconds on: the third track
    EXPECT_EQ(r.GetCurrentTrack(), 3);
    // Together 20.5 seconds have gone by, more than the 1,500 frames or 20 seconds asked for, and
    // the status falls back from 2 to 1.
    clock.Sleep(10000); // past the end of the range
    EXPECT_EQ(r.GetStatus(), 1);
    r.PlayRange(second.Start, FramesToMSF(750));
    r.StopPlay();
    EXPECT_EQ(r.GetStatus(), 1);
    EXPECT_EQ(r.GetCurrentTrack(), 2);

    // A locked door makes the eject throw and leaves the disc usable; unlocked, the same call
    // succeeds and the status becomes 5.
    r.LockDoor(true);
    EXPECT_THROW(r.LoadDisc(false), EMMCDDAError);
    EXPECT_TRUE(r.IsReady());
    r.LockDoor(false);
    r.LoadDisc(false);
    EXPECT_EQ(r.GetStatus(), 5);
    EXPECT_FALSE(r.IsReady());
    EXPECT_FALSE(r.ReadDiscTOC());
    EXPECT_EQ(r.GetTrackISRC(1), "");
    // Another disc goes in while the door is open.
    const TCueDisc other = MakeCueDisc(Dir.path(), AudioDisc({100, 100}), "other");
    TCdDriveList::Instance().Drive(drive)->SetImage(other.Cue);
    r.LoadDisc(true);
    EXPECT_TRUE(r.IsReady());
    // The table read at the start had three tracks, so a count of 2 can only come from the new
    // disc.
    ASSERT_TRUE(r.ReadDiscTOC());
    EXPECT_EQ(r.TrackList().Count, 2u);
}
