#include "audio/mpeg/AudioInfo.h"
#include "support/MpegFrames.h"
#include "support/Tools.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TAudioInfo Load(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TAudioInfo info;
    // The stream lives only in this function; the result is used after it is gone, so everything a
    // test reads has to be in the returned object.
    info.LoadFromStream(buffer, bytes.size());
    return info;
}

} // namespace

TEST(MpegFrameHdr, DecodesEveryVersionLayerAndTable) {
    struct TCase {
        // The three header bytes that follow the 0xFF sync byte.
        std::uint8_t B1, B2, B3;
        // Expected values. A rate of -1 is what the decoder itself reports for an unusable index,
        // while a frame length of -1 means that the test does not check it.
        int Version, Layer, BitRate, SampleRate, FrameLen;
        bool Valid, Crc;
        const char* VersionText;
        const char* LayerText;
        const char* ExtText;
    };
    const std::vector<TCase> cases = {
        {0xFB, 0x90, 0x64, 1, 3, 128, 44100, 417, true, false, "1.0", "III", "MS"},
        {0xFB, 0x92, 0x64, 1, 3, 128, 44100, 418, true, false, "1.0", "III", "MS"},
        {0xE3, 0x80, 0xC0, 3, 3, 64, 11025, 417, true, false, "2.5", "III", ""},
        {0xE3, 0x88, 0xC0, 3, 3, 64, 8000, 576, true, false, "2.5", "III", ""},
        {0xF3, 0x90, 0x00, 2, 3, 80, 22050, 261, true, false, "2.0", "III", ""},
        {0xFF, 0xC0, 0x00, 1, 1, 384, 44100, 416, true, false, "1.0", "I", ""},
        {0xFF, 0xC2, 0x40, 1, 1, 384, 44100, 420, true, false, "1.0", "I", "Bands 4-31"},
        {0xFD, 0xC4, 0x70, 1, 2, 256, 48000, 768, true, false, "1.0", "II", "Bands 16-31"},
        {0xF6, 0x60, 0x00, 2, 1, 96, 22050, 208, true, true, "2.0", "I", ""},
        {0xF5, 0x50, 0x00, 2, 2, 40, 22050, 261, true, false, "2.0", "II", ""},
        {0xFB, 0x00, 0x44, 1, 3, 0, 44100, 0, true, false, "1.0", "III", ""},    // free format
        {0xFB, 0xF0, 0x44, 1, 3, -1, 44100, -1, false, false, "1.0", "III", ""}, // bit-rate index 15
        {0xFB, 0x9C, 0x44, 1, 3, 128, -1, 0, false, false, "1.0", "III", ""},    // rate index 3
        {0xEB, 0x90, 0x44, 0, 3, -1, -1, 0, false, false, "?!!", "III", ""},     // reserved version
        {0xF9, 0x90, 0x44, 1, 0, -1, 44100, -1, false, false, "1.0", "?!!", "Bands 4-31"}, // reserved layer
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(t.B1) << " " << int(t.B2) << " " << int(t.B3));
        const std::uint8_t bytes[4] = {0xFF, t.B1, t.B2, t.B3};
        TMpegFrameHdr h;
        EXPECT_EQ(h.Decode(bytes, 4), t.Valid);
        EXPECT_EQ(h.Version, t.Version);
        EXPECT_EQ(h.Layer(), t.Layer);
        EXPECT_EQ(h.BitRate, t.BitRate);
        EXPECT_EQ(h.SampleRate, t.SampleRate);
        if (t.FrameLen >= 0) {
            EXPECT_EQ(h.FrameLen, t.FrameLen);
        }
        EXPECT_EQ(h.CRCExists(), t.Crc);
        EXPECT_EQ(h.VersionText(), t.VersionText);
        EXPECT_EQ(h.LayerText(), t.LayerText);
        EXPECT_EQ(h.ChannelModeExtText(), t.ExtText);
    }
    TMpegFrameHdr h;
    const std::uint8_t joint[4] = {0xFF, 0xFB, 0x92, 0x6C};
    h.Decode(joint, 4);
    EXPECT_EQ(h.ChannelMode(), 1);
    EXPECT_TRUE(h.Copyright());
    EXPECT_TRUE(h.Original());
    EXPECT_EQ(h.PaddingLen(), 1);
    EXPECT_FALSE(h.Decode(joint, 3)); // too short: nothing changes
    // Still true from the decode before, so a caller has to look at the return value, not at this
    // field, to learn that the input was too short.
    EXPECT_TRUE(h.Valid);
    // The sync needs eleven set bits in a row, and 0xFE breaks the run with its last bit.
    const std::uint8_t noSync[4] = {0xFE, 0xFB, 0x90, 0x64};
    EXPECT_FALSE(h.Decode(noSync, 4));
}

TEST(AudioInfo, FindsTheFirstFrameWithinTheScanLimit) {
    const QByteArray frames = SilentFrames(0xFB, 0x90, 0x64, 3);
    // A header that straddles the first two reads is found by the second.
    TAudioInfo at126 = Load(QByteArray(126, '\0') + frames);
    EXPECT_EQ(at126.FirstFrame, 126);
    EXPECT_TRUE(at126.Header.Valid);
    // The same frames, but beyond the distance that is searched, so they count as not found.
    TAudioInfo far = Load(QByteArray(10300, '\0') + frames);
    EXPECT_EQ(far.FirstFrame, -1);
    EXPECT_FALSE(far.Header.Valid);
    EXPECT_EQ(far.Duration, 0);
    // A first frame whose successor does not decode is not valid.
    TAudioInfo lone = Load(SilentFrames(0xFB, 0x90, 0x64, 1) + QByteArray(1000, '\0'));
    // The position is still reported, so a FirstFrame of 0 or more does not by itself mean that a
    // usable stream was found.
    EXPECT_EQ(lone.FirstFrame, 0);
    EXPECT_FALSE(lone.Header.Valid);
    EXPECT_EQ(lone.Duration, 0);
    EXPECT_EQ(Load({}).FirstFrame, -1);
}

TEST(AudioInfo, DurationFromXingFramesOrFromTheBitRate) {
    // MPEG-2 Layer III stereo at 22,050 Hz: "Xing" at 21; 1000 frames of 576 samples.
    const QByteArray rest = SilentFrames(0xF3, 0x90, 0x00, 999);
    // The 21 is the header's 4 bytes plus 17 bytes of side information. The next argument, 1,
    // marks the frame count that follows it as present.
    TAudioInfo vbr = Load(XingFrame(0xF3, 0x90, 0x00, 21, 1, 1000) + rest);
    EXPECT_TRUE(vbr.VBR);
    // 1000 x 576 / 22050 is 26.12 seconds; durations are cut to whole seconds and given in
    // milliseconds.
    EXPECT_EQ(vbr.Duration, 26000);
    // A count the 261,000 bytes cannot hold: at most 10,038 frames of 26 bytes (8 kbit/s).
    TAudioInfo overclaim = Load(XingFrame(0xF3, 0x90, 0x00, 21, 1, 0xFFFFFFFF) + rest);
    // 10,038 x 576 / 22050 is 262.2 seconds, so the claimed count is replaced by the largest one
    // the bytes allow.
    EXPECT_EQ(overclaim.Duration, 262000);
    // The same count with its flag cleared has to be ignored. The file still counts as VBR, and
    // its duration stays 0 instead of being worked out from one frame's bit rate.
    TAudioInfo noCount = Load(XingFrame(0xF3, 0x90, 0x00, 21, 0, 1000) + rest);
    EXPECT_TRUE(noCount.VBR);
    EXPECT_EQ(noCount.Duration, 0);

    // 1,000,000 bytes at 128 kbit/s with a tag: (999,872 x 8 / 128,000 = 62) s.
    const QByteArray tag = ID3v1("Song", "Band", "", "2001", "", 3, 84);
    // 2,400 frames of 417 bytes are 1,000,800 bytes, enough to be cut to the wanted size. The tag
    // takes the last 128 bytes, which must not count as sound.
    QByteArray cbr = SilentFrames(0xFB, 0x90, 0x64, 2400).left(1000000 - 128) + tag;
    TAudioInfo info = Load(cbr);
    EXPECT_FALSE(info.VBR);
    EXPECT_TRUE(info.Tag.Exists);
    EXPECT_EQ(info.Tag.Title, "Song");
    EXPECT_EQ(info.Tag.Track, 3);
    EXPECT_EQ(info.Duration, 62000);
    // Sizes past 4 GiB do not overflow.
    QBuffer buffer;
    buffer.setData(cbr);
    buffer.open(QIODevice::ReadOnly);
    TAudioInfo clipped;
    clipped.LoadFromStream(buffer, 5'000'000'000LL); // cut to what the stream holds
    EXPECT_EQ(clipped.Duration, 62000);
}

namespace {

// The first frame's header as mp3info -x shows it (its padding line is left out: mp3info
// reports another frame's; the frame walk below checks padding frame by frame).
QString Mp3infoText(const TMpegFrameHdr& h, bool vbr) {
    // Both tables are indexed by the two-bit codes of the header, so the order of their entries
    // matters.
    static const char* const modes[] = {"stereo", "joint stereo", "dual channel", "mono"};
    static const char* const emphasis[] = {"none", "50/15 microsecs", "reserved", "CCITT J 17"};
    auto yesNo = [](bool b) { return b ? "Yes" : "No"; };
    // The spacing has to match mp3info's output exactly, since the text is searched for as one
    // block. The sample rate is divided as an integer, so 22050 appears as 22 kHz.
    return QString("Media Type:  MPEG %1 Layer %2\nAudio:       %3 kbps, %4 kHz (%5)\nEmphasis:    %6\n"
                   "CRC:         %7\nCopyright:   %8\nOriginal:    %9\n")
        .arg(h.VersionText(), h.LayerText())
        .arg(vbr ? QString("?") : QString::number(h.BitRate))
        .arg(h.SampleRate / 1000)
        .arg(modes[h.ChannelMode()], emphasis[h.Emphasis()], yesNo(h.CRCExists()), yesNo(h.Copyright()),
             yesNo(h.Original()));
}

// Walks the file from its first frame by each header's frame length: the frames met.
int WalkFrames(const QByteArray& bytes, std::int64_t first) {
    int count = 0;
    TMpegFrameHdr h;
    // Decode ends the walk at a tag or when fewer than four bytes remain. A length of 0, as for
    // free format, would never move on, and the last condition leaves out a final frame that is
    // cut short.
    for (std::int64_t at = first;
         h.Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at, bytes.size() - at) &&
         h.FrameLen > 0 && at + h.FrameLen <= bytes.size();
         at += h.FrameLen)
        ++count;
    return count;
}

} // namespace

TEST(AudioInfo, AgreesWithOtherToolsOnFilesMadeByLame) {
    QTemporaryDir dir;
    const std::vector<QStringList> options = {
        {"-b", "128", "-m", "j"},
        {"-b", "320", "-m", "s", "-p", "-c"},
        {"-b", "64", "-m", "m", "--resample", "22.05", "-o", "-p"},
        {"-b", "40", "-m", "j", "--resample", "24"},
        {"-b", "32", "-m", "m", "--resample", "8"},
        {"-b", "32", "-m", "s", "--resample", "11.025", "-p"},
        {"-b", "160", "-m", "d", "-e", "5"},
        {"-b", "112", "-m", "s", "--resample", "48", "-e", "c"},
        {"-b", "96", "-m", "j", "--resample", "32"},
        {"-V", "4"},
    };
    for (const QStringList& o : options) {
        SCOPED_TRACE(o.join(' ').toStdString());
        const QString mp3 = dir.filePath("x.mp3");
        MakeMp3(mp3, 3.0, 44100, 2, o);
        TAudioInfo info;
        info.LoadFromFile(mp3);
        ASSERT_TRUE(info.Header.Valid);
        const TMpegFrameHdr& h = info.Header;
        // The text has to be adjusted before the comparison, because the expected block shows a
        // question mark for the bit rate of a VBR file.
        QString theirs = QString::fromUtf8(RunTool("mp3info", {"-x", mp3}).Out);
        // For a VBR file mp3info samples frames at random: its bit rate is no oracle.
        if (info.VBR)
            theirs.replace(QRegularExpression("Audio: +\\S+ kbps"), "Audio:       ? kbps");
        // For a VBR file mp3info shows "Variable" or, at times, the "Xing" frame's own bit rate.
        EXPECT_TRUE(theirs.contains(Mp3infoText(h, info.VBR)) ||
                    (info.VBR && theirs.contains(Mp3infoText(h, false))))
            << theirs.toStdString();
        // Eight values separated by spaces. The size check below comes before any index is used,
        // so a failed script ends the test instead of reading past the list.
        const QStringList mutagen =
            QString::fromUtf8(RunTool("/usr/bin/python3",
                                      {"-c",
                                       "import sys; from mutagen.mp3 import MP3; i = MP3(sys.argv[1]).info; "
                                       "print(i.version, i.layer, i.sample_rate, i.mode, i.protected, "
                                       "i.bitrate_mode, i.bitrate, i.length)",
                                       mp3})
                                  .Out.trimmed())
                .split(' ');
        ASSERT_EQ(mutagen.size(), 8);
        // mutagen prints 1 or 2 where the header text says "1.0" or "2.0"; "2.5" contains no ".0"
        // and stays as it is.
        EXPECT_EQ(mutagen[0], QString(h.VersionText()).remove(".0"));
        EXPECT_EQ(mutagen[1].toInt(), h.Layer());
        EXPECT_EQ(mutagen[2].toInt(), h.SampleRate);
        EXPECT_EQ(mutagen[3].toInt(), h.ChannelMode());
        EXPECT_EQ(mutagen[4], h.CRCExists() ? "True" : "False");
        EXPECT_EQ(info.VBR, mutagen[5] == "BitrateMode.VBR");
        if (!info.VBR) {
            EXPECT_NEAR(mutagen[6].toInt(), h.BitRateBps(), 5); // mutagen's figure from the LAME tag
        }
        // Duration is cut to whole seconds, so it may lie almost a second below the exact length.
        EXPECT_NEAR(info.Duration, mutagen[7].toDouble() * 1000, 1000);
        // The frame lengths (padding included) lead from frame to frame over the whole file.
        const QString counted = QString::fromUtf8(RunTool("mp3val", {mp3}).Out);
        EXPECT_TRUE(
            counted.contains(QString("%1 MPEG frames").arg(WalkFrames(ReadAll(mp3), info.FirstFrame))))
            << counted.toStdString();
        EXPECT_EQ(info.FileSize, QFileInfo(mp3).size());
        EXPECT_GT(info.FileDate, 0);
    }
}

TEST(AudioInfo, FrameLengthsOfLayersIAndIIAgreeWithOtherTools) {
    QTemporaryDir dir;
    struct TCase {
        std::uint8_t B1, B2, B3;
        // The wording that mp3val uses for this kind of stream.
        const char* Kind;
    } cases[] = {
        {0xFF, 0xC0, 0x00, "MPEG 1 Layer I"},  {0xFF, 0x42, 0xC0, "MPEG 1 Layer I"},
        {0xF7, 0x92, 0x40, "MPEG 2 Layer I"},  {0xFD, 0x84, 0xC0, "MPEG 1 Layer II"},
        {0xFD, 0xA6, 0x00, "MPEG 1 Layer II"}, {0xF5, 0x52, 0x00, "MPEG 2 Layer II"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        const QString path = WriteAll(dir.filePath("x.mpa"), SilentFrames(c.B1, c.B2, c.B3, 50));
        TAudioInfo info;
        info.LoadFromFile(path);
        ASSERT_TRUE(info.Header.Valid);
        // The file has nothing before or after its frames, so a walk from 0 has to meet exactly
        // the 50 that were written; a wrong length would lose the next header.
        EXPECT_EQ(WalkFrames(ReadAll(path), 0), 50);
        const QString counted = QString::fromUtf8(RunTool("mp3val", {path}).Out);
        EXPECT_TRUE(counted.contains(QString("50 MPEG frames (%1)").arg(c.Kind))) << counted.toStdString();
        if (info.Header.Layer() == 2) { // mutagen reads no Layer I
            const QString mutagen = QString::fromUtf8(
                RunTool("/usr/bin/python3",
                        {"-c",
                         "import sys; from mutagen.mp3 import MP3; i = MP3(sys.argv[1]).info; "
                         "print(i.layer, i.sample_rate, i.bitrate, i.mode)",
                         path})
                    .Out.trimmed());
            // The leading 2 is the layer. The bit rate is compared in bits per second, the unit
            // mutagen prints.
            EXPECT_EQ(mutagen, QString("2 %1 %2 %3")
                                   .arg(info.Header.SampleRate)
                                   .arg(info.Header.BitRateBps())
                                   .arg(info.Header.ChannelMode()));
        }
    }
}
