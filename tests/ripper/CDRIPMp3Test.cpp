// MP3 rips, and rips that fail, are cancelled or meet a changed disc.

#include "RipperDiscs.h"
#include "support/Tools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// The coder belongs to the fixture and a ripper gets its address, so a test can read mode, rate
// and chunk size from it; rippers must not outlive the test. Encoding starts on, and tests of raw
// samples turn it off.
class CDRIPMp3 : public TRipperDiscs {
protected:
    TLameCoder Coder;

    std::unique_ptr<TCDRIP> Ripper(TOutputFormat format = STEREO44100) {
        auto rip = std::make_unique<TCDRIP>();
        rip->SetCDRomNum(Drive);
        rip->SetOutputFormat(format);
        rip->SetCoder(&Coder);
        rip->Encode = true;
        return rip;
    }
};

// The frequency sox finds in the first channel of a file.
int RoughFrequencyOf(const QString& path) {
    // The null output -n makes sox only analyse the file, and stat prints its findings on standard
    // error, which is why Err is parsed. A missing line gives -1, far from the expected tone.
    const TToolResult r = RunTool("sox", {path, "-n", "remix", "1", "stat"});
    const auto m = QRegularExpression("Rough\\s+frequency:\\s+(\\d+)").match(QString::fromUtf8(r.Err));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Keeps the files this process writes under a size, as a full disk would.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error instead, so this has to come before the limit drops.
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        // Only the soft limit moves, because a process without privileges may not raise a lowered
        // hard limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FHandler);
    }

private:
    rlimit FOld{};
    void (*FHandler)(int);
};

} // namespace

// The range 0 to 374 is 375 sectors, five seconds at 75 a second, whatever the output rate. The
// .wav name given must come out as .mp3 and leave no .wav behind.
TEST_F(CDRIPMp3, EveryFormatEncodesTheWholeRange) {
    TCueDiscLayout layout = AudioDisc({400});
    layout.SineHz = 1000;
    Insert(layout);
    for (int format = 0; format <= 5; ++format) {
        SCOPED_TRACE(format);
        auto rip = Ripper(TOutputFormat(format));
        const int channels = OutputChannels(TOutputFormat(format)),
                  rate = OutputSampleRate(TOutputFormat(format));
        EXPECT_EQ(Coder.Mode(), channels == 2 ? STEREO : MONO);
        EXPECT_EQ(Coder.SampleRate(), std::uint32_t(rate));
        ASSERT_EQ(Rip(*rip, 0, 374, Path(QString("track%1.wav").arg(format))), "");
        const QString mp3 = Path(QString("track%1.mp3").arg(format));
        ASSERT_TRUE(QFile::exists(mp3));
        EXPECT_FALSE(QFile::exists(Path(QString("track%1.wav").arg(format))));
        EXPECT_EQ(SoxInfo("-r", mp3), QString::number(rate));
        EXPECT_EQ(SoxInfo("-c", mp3), QString::number(channels));
        // Five seconds, with the encoder's delay and padding (under two frames) on top.
        const double frames = double(SoxRawSamples(mp3).size()) / (2 * channels);
        EXPECT_GE(frames, 5.0 * rate);
        EXPECT_LE(frames, 5.0 * rate + 2 * 1152 + 1152);
        // A wrong rate would move the tone: samples made at 22,050 Hz but encoded as 44,100 Hz
        // would sound at 2,000 Hz.
        EXPECT_NEAR(RoughFrequencyOf(mp3), 1000, 30);
        const TToolResult probe = RunTool("ffprobe", {"-v", "error", "-show_streams", mp3});
        EXPECT_TRUE(probe.Out.contains("codec_name=mp3"));
    }
}

TEST_F(CDRIPMp3, NoAudioIsLostAroundOneChunk) {
    // A chunk of the encoder is 4,608 bytes here: one, two and three sectors are just
    // under, just over and well over one.
    Insert(AudioDisc({10}));
    for (int sectors : {1, 2, 3}) {
        SCOPED_TRACE(sectors);
        auto rip = Ripper();
        ASSERT_EQ(Rip(*rip, 0, sectors - 1, Path("short.mp3")), "");
        EXPECT_EQ(Coder.Samples, 2304u);
        const double frames = double(SoxRawSamples(Path("short.mp3")).size()) / 4;
        // One sector is 588 frames, about half a chunk, so it reaches the file only if the
        // unfilled chunk is encoded too; three sectors are 1,764 frames, a full chunk and a rest
        // of 612.
        EXPECT_GE(frames, sectors * 588);
    }
}

TEST_F(CDRIPMp3, TheNameRuleKeepsFoldersAndReplacesTheLastExtension) {
    Insert(AudioDisc({5}));
    Dir.path();
    QDir(Dir.path()).mkpath("a.b");
    // The dot in the folder a.b must not count as an extension, while Mr. Jones loses everything
    // from its last dot, and a name that already ends in .mp3 stays.
    const std::pair<QString, QString> names[] = {
        {"a.b/Intro", "a.b/Intro.mp3"}, {"a.b/Mr. Jones", "a.b/Mr.mp3"}, {"a.b/Song.mp3", "a.b/Song.mp3"}};
    for (const auto& [given, written] : names) {
        auto rip = Ripper();
        ASSERT_EQ(Rip(*rip, 0, 4, Path(given)), "");
        EXPECT_TRUE(QFile::exists(Path(written))) << written.toStdString();
    }
}

TEST_F(CDRIPMp3, RefusedParametersAndARangeOffTheDisc) {
    Insert(AudioDisc({50}));
    auto rip = Ripper();
    CDParams.OutputFormat = 6;
    EXPECT_EQ(Rip(*rip, 0, 10, Path("x.mp3")), "Invalid CD-ROM parameters");
    CDParams.OutputFormat = 0;
    rip->Encode = false;
    // Sectors 40 and 30 both lie on the disc, but the end comes before the start; the refusal must
    // leave no file.
    EXPECT_EQ(Rip(*rip, 40, 30, Path("x.pcm")), "Unable to open the rip range");
    EXPECT_FALSE(QFile::exists(Path("x.pcm")));
    EXPECT_FALSE(QFile::exists(Path("x.mp3")));
}

TEST_F(CDRIPMp3, AFullDiskIsAWriteErrorThatClosesEverything) {
    Insert(AudioDisc({300}));
    TCdDriveList::Instance().Drive(Drive)->SetJitter(3, 3);
    for (bool encode : {false, true}) {
        SCOPED_TRACE(encode);
        auto rip = Ripper();
        rip->Encode = encode;
        QString error;
        {
            // Raw audio passes 20,000 bytes in the ninth sector, as 20,000 / 2,352 is about 8.5.
            // The inner block ends the limit before the follow-up rip writes its file.
            TFileSizeLimit limit(20000);
            error = Rip(*rip, 0, 299, Path("full.pcm"));
        }
        EXPECT_EQ(error, "Write error");
        EXPECT_FALSE(QFile::exists(Path("full.jitt")));
        // The library and the encoder were let go: the next rip works.
        TCdDriveList::Instance().Drive(Drive)->SetJitter(0, 0);
        EXPECT_EQ(Rip(*rip, 0, 9, Path("after.pcm")), "");
        // Jitter comes back for the second pass, since without it the missing full.jitt would say
        // nothing.
        TCdDriveList::Instance().Drive(Drive)->SetJitter(3, 3);
    }
    auto rip = Ripper();
    rip->Encode = false;
    EXPECT_EQ(Rip(*rip, 0, 9, Path("no/such/folder/x.pcm")), "Write error");
}

TEST_F(CDRIPMp3, UnreadableSectorsBecomeSilenceAndAreReported) {
    Insert(AudioDisc({200}));
    TCdDriveList::Instance().Drive(Drive)->SetReadErrors({100});
    for (bool jitter : {false, true}) {
        SCOPED_TRACE(jitter);
        auto rip = Ripper();
        rip->Encode = false;
        rip->SetJitterCorrect(jitter);
        const QString error = Rip(*rip, 0, 199, Path("holes.pcm"));
        const auto m =
            QRegularExpression("^Unreadable audio: (\\d+) sectors were written as silence$").match(error);
        ASSERT_TRUE(m.hasMatch()) << error.toStdString();
        const int lost = m.captured(1).toInt();
        EXPECT_GE(lost, 1);
        EXPECT_LE(lost, 2 * CR_SectorsPerChunk);
        const QByteArray pcm = ReadAll(Path("holes.pcm"));
        ASSERT_EQ(pcm.size(), 200 * 2352);
        EXPECT_EQ(pcm.mid(100 * 2352, 2352), QByteArray(2352, 0));
        // Sectors 0 to 77 and 130 to 199 must be exact; 78 to 129, around the bad sector 100,
        // leave room for neighbours lost in the same read.
        EXPECT_TRUE(pcm.left(78 * 2352) == Disc.Slice(0, 78));
        EXPECT_TRUE(pcm.right(70 * 2352) == Disc.Slice(130, 70));
    }
}

TEST_F(CDRIPMp3, CancelEndsTheFileWithTheFlushedFramesAndKeepsTheJitterList) {
    Insert(AudioDisc({1000}));
    TCdDriveList::Instance().Drive(Drive)->SetJitter(2, 3);
    auto rip = Ripper();
    int chunks = 0;
    QString second;
    // The callback runs while the rip is still busy, which makes it the place to try a second one
    // and to cancel. After the second chunk no further call may come.
    rip->OnProgress = [&](QObject*, std::uint16_t) {
        if (++chunks == 2) {
            second = Rip(*rip, 0, 10, Path("other.mp3"));
            rip->CancelRip();
        }
    };
    ASSERT_EQ(Rip(*rip, 0, 999, Path("cut.mp3")), "");
    EXPECT_EQ(second, "A rip is already running");
    EXPECT_EQ(chunks, 2);
    const double frames = double(SoxRawSamples(Path("cut.mp3")).size()) / 4;
    EXPECT_GE(frames, 2 * CR_SectorsPerChunk * 588 - 1152);
    EXPECT_LE(frames, 2 * CR_SectorsPerChunk * 588 + 3 * 1152);
    EXPECT_TRUE(QFile::exists(Path("cut.jitt")));
    EXPECT_FALSE(QFile::exists(Path("other.mp3")));
}

TEST_F(CDRIPMp3, RipTrackReadsTheDiscInTheDriveNow) {
    Insert(AudioDisc({100, 100}));
    auto rip = Ripper();
    rip->Encode = false;
    const TCueDisc other = MakeCueDisc(Dir.path(), AudioDisc({30, 40, 50}), "other");
    // The ripper has already read a table with two tracks. The image changes under the same drive
    // number, so track 3 can only be found by reading the table again.
    TCdDriveList::Instance().Drive(Drive)->SetImage(other.Cue);
    QStringList events;
    rip->OnBeginTrack = [&](QObject*, std::uint16_t n) { events << QString("begin %1").arg(n); };
    rip->OnEndTrack = [&](QObject*, std::uint16_t n) { events << QString("end %1").arg(n); };
    rip->RipTrack(3, Path("three.pcm"));
    EXPECT_TRUE(ReadAll(Path("three.pcm")) == other.Slice(70, 50));
    EXPECT_EQ(events, (QStringList{"begin 3", "end 3"}));
    try {
        rip->RipTrack(4, Path("four.pcm"));
        ADD_FAILURE();
    } catch (const ECDRIPError& e) {
        EXPECT_STREQ(e.what(), "Track 4 is not on the disc");
    }
}
