// The 44-byte WAV header: its fields for CD audio and other formats, sizes that do not fit
// 32 bits, and the rewrite of the sizes in a file already written.

#include "engine/cdtools/WindowsWav.h"
#include "support/Tools.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
// Copies the header into a byte array, so the checks can address its fields by offset.
QByteArray Bytes(const TWavHeader& h) {
    return QByteArray(reinterpret_cast<const char*>(h.data()), WavHeaderSize);
}
// WAV fields are little-endian, so they are converted explicitly and the test does not depend on
// the byte order of the host.
std::uint32_t At32(const QByteArray& h, int at) {
    return qFromLittleEndian<std::uint32_t>(h.constData() + at);
}
std::uint16_t At16(const QByteArray& h, int at) {
    return qFromLittleEndian<std::uint16_t>(h.constData() + at);
}
} // namespace

// Align is channels * bits / 8 and ByteRate is Rate * Align: 44100 * 4 = 176400 for 16-bit stereo.
// The RIFF size is the data size plus 36, the 44 header bytes less the first 8. The data size
// therefore stops at 0xFFFFFFFF - 36, where the RIFF size just reaches 0xFFFFFFFF without
// wrapping.
TEST(WindowsWav, HeaderFieldsForEachFormat) {
    struct TCase {
        std::int32_t Rate;
        std::uint16_t Bits, Channels;
        std::int64_t Data;
        std::uint32_t ByteRate, DataField;
        std::uint16_t Align;
    } cases[] = {
        {44100, 16, 2, 4704, 176400, 4704, 4},
        {22050, 16, 1, 1000, 44100, 1000, 2},
        {11025, 8, 1, 0, 11025, 0, 1},
        {44100, 16, 2, 0x100000000LL, 176400, 0xFFFFFFFFu - 36, 4}, // beyond 4 GiB: the largest that fits
    };
    for (const TCase& c : cases) {
        TWavHeader h;
        BuildWavHeader(c.Rate, c.Bits, c.Data, h, c.Channels);
        const QByteArray b = Bytes(h);
        EXPECT_EQ(b.left(4), "RIFF");
        EXPECT_EQ(At32(b, 4), c.DataField + 36);
        EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(At32(b, 16), 16u);
        EXPECT_EQ(At16(b, 20), 1u);
        EXPECT_EQ(At16(b, 22), c.Channels);
        EXPECT_EQ(At32(b, 24), std::uint32_t(c.Rate));
        EXPECT_EQ(At32(b, 28), c.ByteRate);
        EXPECT_EQ(At16(b, 32), c.Align);
        EXPECT_EQ(At16(b, 34), c.Bits);
        EXPECT_EQ(b.mid(36, 4), "data");
        EXPECT_EQ(At32(b, 40), c.DataField);
    }
    TWavHeader stereo;
    BuildWavHeader(44100, 16, 8, stereo); // two channels unless told otherwise
    EXPECT_EQ(At16(Bytes(stereo), 22), 2u);
}

TEST(WindowsWav, SizesRewrittenInAWrittenFileMakeAValidWav) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Leaves the position beyond 44, so the later check shows that WriteWavHeader went back to the
    // start.
    ASSERT_TRUE(file.write("junk that the header overwrites............................") > 44);
    TWavHeader h;
    // The audio length is taken as unknown at this point; RewriteWavSizes fills it in afterwards.
    BuildWavHeader(44100, 16, 0, h);
    ASSERT_TRUE(WriteWavHeader(file, h));
    EXPECT_EQ(file.pos(), 44);
    const QByteArray audio(2352 * 3, '\x11');
    file.write(audio);
    ASSERT_TRUE(RewriteWavSizes(file, audio.size()));
    EXPECT_EQ(file.pos(), 44 + audio.size()); // where it was
    // Closing flushes the buffered data, which the outside tool needs to see in the file.
    file.close();
    // One CD sector holds 2352 / 4 = 588 stereo samples, so three hold 1764.
    EXPECT_EQ(SoxInfo("-s", path), QString::number(3 * 588));
    EXPECT_EQ(SoxInfo("-c", path), "2");
    EXPECT_EQ(SoxInfo("-r", path), "44100");
    EXPECT_EQ(SoxInfo("-b", path), "16");

    // The buffer is never opened, so both calls must report failure through their result.
    QBuffer closed; // a stream that cannot be written
    EXPECT_FALSE(WriteWavHeader(closed, h));
    EXPECT_FALSE(RewriteWavSizes(closed, 4));
}
