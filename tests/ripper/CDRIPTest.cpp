/*
 * Rips image discs through TCDRIP and compares tables, files and jitter lists with the image, with
 * soxi or with values worked out here. Insert from TRipperDiscs puts a disc into Drive and
 * describes it in Disc; Ripper then selects that drive, which reads the table of contents, so the
 * disc has to be in first. Rip runs one range, both end sectors included, and returns the error
 * text, empty on success. CR_Convert is also called directly, since its averages can be checked
 * sample by sample.
 */
#include "RipperDiscs.h"
#include "support/Tools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using CDRIPTest = TRipperDiscs;

// A ripper on the drive, in the format, with jitter correction on or off.
std::unique_ptr<TCDRIP> Ripper(int drive, TOutputFormat format = STEREO44100, bool jitter = true) {
    auto rip = std::make_unique<TCDRIP>();
    rip->SetCDRomNum(drive);
    rip->SetOutputFormat(format);
    rip->SetJitterCorrect(jitter);
    return rip;
}

} // namespace

TEST_F(CDRIPTest, TrackListFromTheTableOfContents) {
    TCueDiscLayout layout = AudioDisc({100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    // The fourth track carries flags and the last one is data; only being data may change Kind
    // from Audio.
    layout.Tracks[3] = CueAudio(100, true, true);
    layout.Tracks.push_back(CueData(200));
    Insert(layout);
    auto rip = Ripper(Drive);
    ASSERT_EQ(rip->TrackCount(), 12);
    const auto& tracks = rip->Tracks();
    EXPECT_EQ(tracks[0].Name, "Track01");
    EXPECT_EQ(tracks[11].Name, "Track12");
    EXPECT_EQ(tracks[11].Track->Number, 12);
    EXPECT_EQ(tracks[11].Track->StartSector, 1100);
    // End sectors are inclusive: track 11 ends at 1,099 and the data track starts at 1,100, so the
    // last track stops one before the lead-out.
    EXPECT_EQ(tracks[11].Track->EndSector, Disc.LeadOut - 1);
    EXPECT_EQ(tracks[10].Track->EndSector, 1099);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tracks[i].Track->Kind, i == 11 ? "Data" : "Audio") << i;
    EXPECT_EQ(rip->Version, "111");
}

TEST_F(CDRIPTest, SelectingADriveReadsItsTableOnlyWhenTheDriveChanges) {
    Insert(AudioDisc({100, 100}), "two");
    const int first = Drive;
    const TCueDisc three = MakeCueDisc(Dir.path(), AudioDisc({50, 50, 50}), "three");
    const int second = TCdDriveList::Instance().AddImage(three.Cue);
    auto rip = Ripper(first);
    ASSERT_EQ(rip->TrackCount(), 2);
    // The drive now holds three tracks, so the count of 2 that follows shows that its table was
    // not read again.
    TCdDriveList::Instance().Drive(first)->SetImage(three.Cue);
    rip->SetCDRomNum(first); // the same drive: nothing is read
    EXPECT_EQ(rip->TrackCount(), 2);
    rip->SetCDRomNum(second);
    EXPECT_EQ(rip->CDRomNum(), second);
    EXPECT_EQ(rip->TrackCount(), 3);
    rip->SetCDRomNum(999); // refused: the old drive stays
    EXPECT_EQ(rip->CDRomNum(), second);
    EXPECT_EQ(rip->TrackCount(), 3);
}

TEST_F(CDRIPTest, NoDiscGivesAnEmptyListAndNoError) {
    const int drive = TCdDriveList::Instance().AddImage(Path("missing.cue"));
    TCDRIP rip;
    EXPECT_NO_THROW(rip.SetCDRomNum(drive));
    EXPECT_EQ(rip.TrackCount(), 0);
    EXPECT_TRUE(rip.Tracks().empty());
}

TEST_F(CDRIPTest, RawRipsEqualTheImage) {
    Insert(AudioDisc({300, 211}));
    // Both ends are ripped: 17 to 17 is one sector, 300 to 510 the 211 sectors of track 2, and 250
    // to 349 crosses the boundary at 300.
    struct TCase {
        const char* Name;
        std::int32_t Start, End;
    } cases[] = {{"one sector", 17, 17}, {"whole track", 300, 510}, {"across tracks", 250, 349}};
    for (bool jitter : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (jitter ? " corrected" : " plain"));
            auto rip = Ripper(Drive, STEREO44100, jitter);
            const QString file = Path("rip.pcm");
            EXPECT_EQ(Rip(*rip, c.Start, c.End, file), "");
            EXPECT_TRUE(ReadAll(file) == Disc.Slice(c.Start, c.End - c.Start + 1));
            EXPECT_FALSE(QFile::exists(Path("rip.jitt")));
        }
}

TEST_F(CDRIPTest, MendedJitterIsListedPerRip) {
    Insert(AudioDisc({600}));
    TCdDriveList::Instance().Drive(Drive)->SetJitter(3, 3);
    auto rip = Ripper(Drive);
    ASSERT_EQ(Rip(*rip, 0, 599, Path("shaken.wav")), "");
    // WriteWAV is not set, so the file is bare samples despite its .wav name and can be compared
    // with the image as it is.
    EXPECT_TRUE(ReadAll(Path("shaken.wav")) == Disc.Slice(0, 600));
    const QStringList lines = QString::fromUtf8(ReadAll(Path("shaken.jitt"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines, rip->JitterList());
    EXPECT_EQ(rip->JitterErrors(), lines.size());
    const QRegularExpression shape("^(\\d+) (\\d+)$");
    for (const QString& line : lines) {
        const auto m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_LE(m.captured(1).toInt(), m.captured(2).toInt());
        EXPECT_LT(m.captured(2).toInt(), 600);
    }
    // A rip without jitter writes no list and forgets the earlier positions.
    TCdDriveList::Instance().Drive(Drive)->SetJitter(0, 0);
    // The same ripper is used again, for a new one would have no earlier positions to forget.
    ASSERT_EQ(Rip(*rip, 0, 99, Path("calm.wav")), "");
    EXPECT_FALSE(QFile::exists(Path("calm.jitt")));
    EXPECT_TRUE(rip->JitterList().isEmpty());
}

TEST_F(CDRIPTest, ConversionToTheSixFormats) {
    // One frame: left and right ramps, so every average is known.
    QByteArray cd(2352, 0);
    // Left climbs from -11,760 to 11,720 and right falls from 0 to -5,870, so averages of both
    // signs occur and each sample fits into 16 bits.
    for (int s = 0; s < 588; ++s) {
        qToLittleEndian<std::int16_t>(std::int16_t(s * 40 - 11760), cd.data() + s * 4);
        qToLittleEndian<std::int16_t>(std::int16_t(-s * 10), cd.data() + s * 4 + 2);
    }
    auto sample = [&](int s, int ch) { return s * (ch == 0 ? 40 : -10) - (ch == 0 ? 11760 : 0); };
    for (int format = 0; format <= 5; ++format) {
        SCOPED_TRACE(format);
        QByteArray out(2352, 0);
        const int bytes = CR_Convert(reinterpret_cast<const std::uint8_t*>(cd.constData()), 1, format,
                                     reinterpret_cast<std::uint8_t*>(out.data()));
        ASSERT_EQ(bytes, CR_BytesPerSector(format));
        // Formats come in pairs, even for stereo and odd for mono, and the pairs average 1, 2 or 4
        // input frames into one: format 4 turns 588 frames into 147.
        const int group = format <= 1 ? 1 : format <= 3 ? 2 : 4, channels = format % 2 ? 1 : 2;
        for (int i = 0; i < 588 / group; ++i) {
            std::int64_t left = 0, right = 0;
            for (int k = 0; k < group; ++k) {
                left += sample(i * group + k, 0);
                right += sample(i * group + k, 1);
            }
            const int at = i * channels * 2;
            const auto got = [&](int off) {
                return qFromLittleEndian<std::int16_t>(out.constData() + at + off);
            };
            if (channels == 2) {
                ASSERT_EQ(got(0), std::floor(double(left) / group)) << i;
                ASSERT_EQ(got(2), std::floor(double(right) / group)) << i;
            } else {
                // Averages round down, not towards zero. In format 3 the first sample sums
                // -11,760, -11,720, 0 and -10 to -23,490; a quarter is -5,872.5, which must give
                // -5,873.
                ASSERT_EQ(got(0), std::floor(double(left + right) / (2 * group))) << i;
            }
        }
    }
    EXPECT_EQ(CR_BytesPerSector(6), 0);
}

TEST_F(CDRIPTest, WavFilesInEveryFormatAgreeWithSoxi) {
    Insert(AudioDisc({200}));
    for (int format = 0; format <= 5; ++format) {
        SCOPED_TRACE(format);
        auto rip = Ripper(Drive, TOutputFormat(format));
        rip->WriteWAV = true;
        const QString file = Path(QString("f%1.wav").arg(format));
        ASSERT_EQ(Rip(*rip, 10, 110, file), "");
        const std::int64_t data = 101LL * CR_BytesPerSector(format);
        EXPECT_EQ(QFileInfo(file).size(), data + 44);
        const int channels = OutputChannels(TOutputFormat(format));
        EXPECT_EQ(SoxInfo("-r", file), QString::number(OutputSampleRate(TOutputFormat(format))));
        EXPECT_EQ(SoxInfo("-c", file), QString::number(channels));
        EXPECT_EQ(SoxInfo("-b", file), "16");
        EXPECT_EQ(SoxInfo("-s", file), QString::number(data / (2 * channels)));
    }
    // 1,001 sectors (End - Start = 1,000): the header carries what was written.
    Insert(AudioDisc({1001}), "long");
    auto rip = Ripper(Drive);
    rip->WriteWAV = true;
    ASSERT_EQ(Rip(*rip, 0, 1000, Path("long.wav")), "");
    const QByteArray head = ReadAll(Path("long.wav")).left(44);
    // The data length at offset 40 is 1,001 times 2,352. The RIFF length at offset 4 is 36 more:
    // the 44-byte header less the 8 bytes that length does not count.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(head.constData() + 40), 2354352u);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(head.constData() + 4), 2354388u);
}
