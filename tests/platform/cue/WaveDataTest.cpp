// The WAV check: what the "fmt " chunk of WAVs made by sox and ffmpeg says, whether that
// is CD audio, and where the audio lies; and the chunk layouts a writer may leave.

#include "platform/cue/WaveData.h"
#include "support/Tools.h"
#include "support/WavFormats.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The byte array is taken by value because QBuffer keeps a pointer to it and does not copy; the
// local copy outlives the buffer, so a temporary can be passed in.
std::optional<TWaveData> Read(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadWaveData(buffer);
}

// Encodes all four bytes first and keeps the low ones, so Le(0x1234, 2) gives 34 12. A value too
// big for the width loses its high bytes without notice.
QByteArray Le(quint32 value, int bytes) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out.left(bytes);
}

// The size field counts the payload alone. An odd payload gets one zero byte after it that the
// size leaves out, since RIFF chunks start on even offsets. The id must have four characters,
// hence the space in "fmt ".
QByteArray Chunk(const char* id, const QByteArray& payload) {
    return QByteArray(id, 4) + Le(quint32(payload.size()), 4) + payload +
           QByteArray(payload.size() % 2, '\0');
}

// The RIFF size covers the "WAVE" tag and the chunks but not its own eight-byte header, so it is
// the file length less 8.
QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + Le(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// A "fmt " payload: tag, channels, rate, block align, bits, then any extra bytes.
QByteArray Fmt(int tag, int channels, int rate, int align, int bits, const QByteArray& extra = {}) {
    // The byte rate is derived, not passed: 44100 * 4 = 176400 for CD audio. Without extra bytes
    // the payload is 16 long.
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(quint32(rate * align), 4) + Le(align, 2) +
           Le(bits, 2) + extra;
}

TEST(WaveData, ToolMadeFilesOfEveryCommonFormat) {
    QTemporaryDir dir;
    for (const TWavSample& sample : MakeWavSamples(dir.path())) {
        const std::string name = QFileInfo(sample.Path).fileName().toStdString();
        QFile file(sample.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const std::optional<TWaveData> wave = ReadWaveData(file);
        ASSERT_TRUE(wave) << name;
        EXPECT_EQ(wave->CDAudio, sample.CDAudio) << name;
        EXPECT_EQ(wave->Format, sample.Format) << name;
        if (sample.CDAudio) {
            // Offset counts from the start of the file, so the seek puts the device at the first
            // sample wherever the header parse left it. Comparing with sox's own decoding checks
            // Offset and Size together.
            ASSERT_TRUE(file.seek(wave->Offset));
            EXPECT_TRUE(file.read(wave->Size) == SoxRawSamples(sample.Path)) << name;
        }
    }
}

TEST(WaveData, ChunkLayoutsAndDamagedFormats) {
    const QByteArray cd = Fmt(1, 2, 44100, 4, 16);
    const QByteArray audio(400, '\x5a');
    // WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, sub-format GUID.
    const auto extensible = [](int validBits, quint32 subTag, const QByteArray& tail) {
        // The 22 extra bytes are 2 of valid bits, 4 of channel mask and 16 of GUID, whose first 4
        // are subTag and last 12 are tail. With cbSize itself the payload comes to 40 bytes.
        return Fmt(0xFFFE, 2, 44100, 4, 16, Le(22, 2) + Le(validBits, 2) + Le(3, 4) + Le(subTag, 4) + tail);
    };
    const QByteArray guidTail = QByteArray::fromHex("000010008000"
                                                    "00aa00389b71");
    struct TCase {
        const char* Name;
        QByteArray File;
        bool Read; // a WAV with both chunks
        bool CDAudio;
        QString Format;
        qint64 Offset = 0;
    };
    // Offsets add up from the headers: 12 for RIFF and 8 for the data chunk give 20 when data
    // comes first; a 16-byte format before it gives 12 + 8 + 16 + 8 = 44, a 40-byte one 68. The
    // chunk past the end declares 16 bytes but has 8.
    const TCase cases[] = {
        {"format after data", Riff(Chunk("data", audio) + Chunk("fmt ", cd)), true, true,
         "PCM, 44,100 Hz, 16-bit, stereo", 20},
        {"extensible of 12 valid bits",
         Riff(Chunk("fmt ", extensible(12, 1, guidTail)) + Chunk("data", audio)), true, true,
         "PCM (extensible), 44,100 Hz, 12-bit in 16, stereo", 68},
        {"extensible of another sub-format",
         Riff(Chunk("fmt ", extensible(16, 1, QByteArray(12, '\x7'))) + Chunk("data", audio)), true, false,
         "WAVE_FORMAT_EXTENSIBLE of an unknown sub-format, 44,100 Hz, 16-bit, stereo", 68},
        {"extensible cut short", Riff(Chunk("fmt ", Fmt(0xFFFE, 2, 44100, 4, 16)) + Chunk("data", audio)),
         true, false, "WAVE_FORMAT_EXTENSIBLE of an unknown sub-format, 44,100 Hz, 16-bit, stereo", 44},
        {"blocks that do not fit the samples",
         Riff(Chunk("fmt ", Fmt(1, 2, 44100, 6, 16)) + Chunk("data", audio)), true, false,
         "PCM, 44,100 Hz, 16-bit, stereo, 6-byte blocks", 44},
        {"six channels", Riff(Chunk("fmt ", Fmt(1, 6, 44100, 12, 16)) + Chunk("data", audio)), true, false,
         "PCM, 44,100 Hz, 16-bit, 6 channels", 44},
        {"a tag nobody names", Riff(Chunk("fmt ", Fmt(0x1234, 2, 44100, 4, 16)) + Chunk("data", audio)), true,
         false, "format tag 0x1234, 44,100 Hz, 16-bit, stereo", 44},
        {"no format chunk", Riff(Chunk("data", audio)), false, false, {}},
        {"no data chunk", Riff(Chunk("fmt ", cd)), false, false, {}},
        {"a format chunk of 14 bytes",
         Riff(Chunk("fmt ", cd.left(14)) + Chunk("data", audio)),
         false,
         false,
         {}},
        {"a format chunk past the end",
         Riff(Chunk("data", audio)) + "fmt " + Le(16, 4) + cd.left(8),
         false,
         false,
         {}},
        {"not RIFF", "RIFX" + Riff(Chunk("fmt ", cd) + Chunk("data", audio)).mid(4), false, false, {}},
        {"headerless", audio, false, false, {}},
    };
    for (const TCase& c : cases) {
        const std::optional<TWaveData> wave = Read(c.File);
        // Has to be fatal: the lines below dereference wave, and a refused file has no fields to
        // compare.
        ASSERT_EQ(bool(wave), c.Read) << c.Name;
        if (!wave)
            continue;
        EXPECT_EQ(wave->CDAudio, c.CDAudio) << c.Name;
        EXPECT_EQ(wave->Format, c.Format) << c.Name;
        EXPECT_EQ(wave->Offset, c.Offset) << c.Name;
        EXPECT_EQ(wave->Size, audio.size()) << c.Name;
    }
}

} // namespace
