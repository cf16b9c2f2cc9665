/*
 * Exercises the RIFF WAVE routines from both ends: what they write is read by sox and exiftool,
 * and what sox or the byte builders here produce is opened by them. A block that writes goes
 * through WaveCreateInit, WaveFileCreate, WaveWrite and WaveFileFinish; one that reads is opened,
 * then needs WaveReopen before WaveRead works. Positions and seeks count sample frames, while
 * sizes and read lengths count bytes. For the error codes, an open hook wraps each medium with a
 * shared set of faults that the test changes as it goes.
 */
#include "audio/wave/MMWaveIO.h"
#include "audio/wave/MMPCMSup.h"
#include "support/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// Masking keeps the low 16 bits, so negative samples come out in two's complement: -2 gives FE FF.
QByteArray Le16(int v) {
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}
QByteArray Le32(std::uint32_t v) {
    QByteArray b(4, 0);
    PutLE32(b.data(), v);
    return b;
}

// A chunk with its declared size (by default the payload's) and a pad byte after odd payloads.
QByteArray Chunk(const char* id, const QByteArray& payload, std::int64_t declared = -1) {
    // A negative size stands for "use the true one", which leaves 0 free as a size to declare
    // falsely. The pad byte is never counted: "abc" declares 3 but takes 8 + 3 + 1 = 12 bytes.
    QByteArray c =
        QByteArray(id, 4) + Le32(std::uint32_t(declared < 0 ? payload.size() : declared)) + payload;
    if (payload.size() & 1)
        c += '\0';
    return c;
}

// The RIFF size counts the "WAVE" tag and the body but not the first 8 bytes, hence the 4 added to
// the body's size.
QByteArray Riff(const QByteArray& body, std::int64_t declared = -1) {
    return "RIFF" + Le32(std::uint32_t(declared < 0 ? body.size() + 4 : declared)) + "WAVE" + body;
}

// Gives the 16 bytes common to all formats and checks nothing, so tests can pass contradictory
// fields. Callers append the cbSize field and extra bytes where a format has them.
QByteArray Fmt(int tag, int channels, int rate, int avg, int align, int bits) {
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(avg) + Le16(align) + Le16(bits);
}

QByteArray PcmFmt(int channels, int rate, int bits) {
    const int align = channels * bits / 8;
    return Fmt(1, channels, rate, rate * align, align, bits);
}

// Each channel starts at another phase, so swapped or duplicated channels would show in a
// comparison. The result has frames * channels * 2 bytes.
QByteArray Sine16(int frames, int channels) {
    QByteArray out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out += Le16(int(std::lround(12000 * std::sin(i * 0.0627 + c))));
    return out;
}

TWaveFormatEx PcmFormat(int bits, int channels, int rate) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    return f;
}

// Writes a whole file through the routines.
int WriteWave(const QString& name, const TWaveFormatEx& format, const QByteArray& samples, int piece = 4096,
              const std::function<void(TWaveIOCB*)>& before = {}) {
    // Returns the first non-zero code of the steps, or -1 when a write takes fewer bytes than it
    // was given.
    TWaveIOCBPtr block;
    if (int r = WaveCreateInit(block, &format))
        return r;
    // Runs after WaveCreateInit, when the block exists to be filled, and before the file is
    // created.
    if (before)
        before(block.get());
    if (int r = WaveFileCreate(block.get(), name))
        return r;
    // The last piece may be shorter: 176,400 bytes in pieces of 3,000 make 58 full writes and one
    // of 2,400.
    for (qsizetype at = 0; at < samples.size(); at += piece) {
        const qsizetype n = std::min<qsizetype>(piece, samples.size() - at);
        if (WaveWrite(block.get(), samples.constData() + at, n) != n)
            return -1;
    }
    // The finishing code is what reports a late write failure, so it is kept while the block is
    // freed.
    const int r = WaveFileFinish(block.get());
    WaveFileFree(block);
    return r;
}

// The chunks exiftool sees, in file order: "fmt :18", "data:176400", ...
QStringList ChunksSeenByExiftool(const QString& name, QString* all = nullptr) {
    TToolResult r = RunTool("exiftool", {"-v2", name});
    EXPECT_EQ(r.ExitCode, 0);
    if (all)
        *all = QString::fromUtf8(r.Out);
    QStringList chunks;
    // The id is captured with its trailing space, so the format chunk appears as "fmt " in the
    // expected lists.
    static const QRegularExpression line("RIFF '([^']+)' chunk \\((\\d+) bytes of data\\)");
    for (const QRegularExpressionMatch& m : line.globalMatch(QString::fromUtf8(r.Out)))
        chunks << m.captured(1) + ":" + m.captured(2);
    return chunks;
}

} // namespace

TEST(WaveIO, WrittenFilesHaveTheirLayoutAndReadBackInOtherTools) {
    QTemporaryDir dir;
    const QString name = dir.filePath("cd.wav");
    const QByteArray samples = Sine16(44100, 2);
    ASSERT_EQ(WriteWave(name, PcmFormat(16, 2, 44100), samples, 3000), 0);

    const QByteArray file = ReadAll(name);
    // Before the samples come 12 bytes of RIFF header, 8 + 18 of the fmt chunk and 8 of data
    // header, 46 in all; after them comes a fact chunk of 8 + 4 bytes.
    ASSERT_EQ(file.size(), 46 + 176400 + 12);
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(GetLE32(file.constData() + 4), std::uint32_t(file.size() - 8));
    EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(GetLE32(file.constData() + 16), 18u);
    // PCM is written with the 18-byte form of the header: the 16 common bytes and a cbSize of
    // zero.
    EXPECT_EQ(file.mid(20, 18), PcmFmt(2, 44100, 16) + Le16(0));
    EXPECT_EQ(file.mid(38, 4), "data");
    EXPECT_EQ(GetLE32(file.constData() + 42), 176400u);
    EXPECT_EQ(file.mid(46, 176400), samples);
    // The fact chunk counts frames, not single values: 176,400 bytes / 4 = 44,100.
    EXPECT_EQ(file.mid(46 + 176400), "fact" + Le32(4) + Le32(44100));

    EXPECT_EQ(SoxInfo("-s", name), "44100");
    EXPECT_EQ(SoxInfo("-r", name), "44100");
    EXPECT_EQ(SoxInfo("-c", name), "2");
    EXPECT_EQ(SoxInfo("-b", name), "16");
    EXPECT_EQ(SoxRawSamples(name), samples);
    EXPECT_EQ(ChunksSeenByExiftool(name), (QStringList{"fmt :18", "data:176400", "fact:4"}));
    EXPECT_EQ(RunTool("exiftool", {"-s3", "-NumberOfSamples", name}).Out.trimmed(), "44100");

    // 8-bit mono of odd length: the data is padded, and sox reads exactly the samples.
    const QString odd = dir.filePath("odd.wav");
    ASSERT_EQ(WriteWave(odd, PcmFormat(8, 1, 8000), "\x10\x80\xF0"), 0);
    // Three samples and one pad byte fill 4 bytes, while the data chunk still declares 3.
    EXPECT_EQ(ReadAll(odd).size(), 46 + 4 + 12);
    EXPECT_EQ(SoxRawSamples(odd), "\x10\x80\xF0");
    EXPECT_EQ(ChunksSeenByExiftool(odd), (QStringList{"fmt :18", "data:3", "fact:4"}));

    // Other formats keep their extra bytes; the data starts after them.
    const QString ima = dir.filePath("ima.wav");
    // The extra two bytes hold 505, the samples in one 256-byte block. The 512 bytes written below
    // are two blocks, which is why sox reports 1010 samples.
    QByteArray imaFormat = Fmt(17, 1, 8000, 4055, 256, 4) + Le16(2) + Le16(505);
    TWaveFormatPtr imaRecord = WaveFormatFromBytes(imaFormat.constData(), imaFormat.size());
    ASSERT_EQ(WriteWave(ima, *imaRecord, QByteArray(512, '\x11')), 0);
    const QByteArray imaFile = ReadAll(ima);
    EXPECT_EQ(imaFile.mid(20, 20), imaFormat);
    // The fmt payload is 20 bytes here instead of 18, so the data tag moves from offset 38 to 40.
    EXPECT_EQ(imaFile.mid(40, 4), "data");
    EXPECT_EQ(SoxInfo("-s", ima), "1010");

    // Seeking back while writing rewrites samples; the data still ends at its furthest byte.
    const QString rewritten = dir.filePath("rewritten.wav");
    const TWaveFormatEx cd = PcmFormat(16, 2, 44100);
    TWaveIOCBPtr block;
    ASSERT_EQ(WaveCreateInit(block, &cd), 0);
    ASSERT_EQ(WaveFileCreate(block.get(), rewritten), 0);
    QByteArray expected = samples.left(4000);
    ASSERT_EQ(WaveWrite(block.get(), expected.constData(), 4000), 4000);
    // The seek counts frames of 4 bytes, so frame 10 is byte 40, where the expected samples are
    // patched below.
    ASSERT_EQ(WaveSeek(block.get(), 10), 0);
    ASSERT_EQ(WaveWrite(block.get(), "ABCDEFGH", 8), 8);
    ASSERT_EQ(WaveFileFinish(block.get()), 0);
    expected.replace(40, 8, "ABCDEFGH");
    // Ending the data at the last write position would leave only 48 bytes; the furthest byte
    // keeps all 4,000.
    EXPECT_EQ(ReadAll(rewritten).size(), 46 + 4000 + 12);
    EXPECT_EQ(SoxInfo("-s", rewritten), "1000");
    EXPECT_EQ(SoxRawSamples(rewritten), expected);
}

TEST(WaveIO, InfoAndDispChunksRoundTrip) {
    QTemporaryDir dir;
    const QString name = dir.filePath("tags.wav");
    ASSERT_EQ(WriteWave(name, PcmFormat(16, 1, 22050), Sine16(100, 1), 4096,
                        [](TWaveIOCB* b) {
                            RiffSetInfo(b->InfoList.get(), "INAM", "A Title");
                            RiffSetInfo(b->InfoList.get(), "IART", "Someone");
                            // In the file a text entry is a 4-byte type, the text and a closing
                            // NUL: 4 + 10 + 1 = 15, the size expected for the first DISP chunk.
                            TRiffDispEntry text;
                            text.Type = DISP_TEXT;
                            text.Text = "shown text";
                            b->DispList->Entries.push_back(text);
                            TRiffDispEntry skipped; // a type nobody writes
                            skipped.Type = 3;
                            skipped.Data = "zz";
                            b->DispList->Entries.push_back(skipped);
                            // Bitmaps: as much as the header sizes (a 1 x 1 24-bit image is
                            // 44 bytes), never more than held, whatever the header claims.
                            auto bitmap = [](std::uint32_t side, int bits, int held) {
                                // The fields add up to a 40-byte header (4 + 4 + 4 + 2 + 2 + 24),
                                // and the resize fills the image bytes with 'p' up to the held
                                // size.
                                TRiffDispEntry e;
                                e.Type = DISP_DIB;
                                e.Data = Le32(40) + Le32(side) + Le32(side) + Le16(1) + Le16(bits) +
                                         QByteArray(24, '\0');
                                e.Data.resize(held, 'p');
                                return e;
                            };
                            // The 1 x 1 image needs 40 bytes of header and one row padded to 4, so
                            // 44 of the 60 held are written, 48 with the type. The next one claims
                            // far more than its 50 bytes, so all 50 go out and its chunk is 54.
                            b->DispList->Entries.push_back(bitmap(1, 24, 60));
                            b->DispList->Entries.push_back(bitmap(0x7FFFFFFF, 0xFFFF, 50));
                        }),
              0);
    QString all;
    // The 32 bytes of the INFO list are two entries of an 8-byte header and 7 characters with
    // their NUL; the list type is not in that figure.
    EXPECT_EQ(ChunksSeenByExiftool(name, &all), (QStringList{"fmt :18", "data:200", "fact:4", "DISP:15",
                                                             "DISP:48", "DISP:54", "LIST_INFO:32"}));
    EXPECT_TRUE(all.contains("Title = A Title")) << all.toStdString();
    EXPECT_TRUE(all.contains("Artist = Someone"));
    EXPECT_EQ(SoxInfo("-s", name), "100");

    TWaveIOCBPtr block;
    ASSERT_EQ(WaveFileOpen(block, name), 0);
    EXPECT_EQ(RiffGetInfo(block->InfoList.get(), "INAM"), "A Title");
    EXPECT_EQ(RiffGetInfo(block->InfoList.get(), "IART"), "Someone");
    EXPECT_EQ(RiffGetInfo(block->InfoList.get(), "ICMT"), "");
    // The text and the two bitmaps come back; the entry of type 3 never reached the file.
    ASSERT_EQ(block->DispList->Entries.size(), 3u);
    EXPECT_EQ(block->DispList->Entries[0].Type, DISP_TEXT);
    // A length of 11 takes in the NUL that ends the literal, as the chunk stores it.
    EXPECT_EQ(block->DispList->Entries[0].Data, QByteArray("shown text", 11));
    EXPECT_EQ(block->DataSize, 200);
}

TEST(WaveIO, ReadsFilesMadeBySox) {
    QTemporaryDir dir;
    // Tag, Channels and Bits are the header fields sox writes for the options. GSM has no whole
    // number of bits per sample and declares 0.
    struct Case {
        QStringList Options;
        int Tag, Channels, Bits;
    } cases[] = {
        {{"-b", "8", "-c", "1"}, 1, 1, 8},
        {{"-b", "8", "-c", "2"}, 1, 2, 8},
        {{"-b", "16", "-c", "1"}, 1, 1, 16},
        {{"-b", "16", "-c", "2"}, 1, 2, 16},
        {{"-e", "ms-adpcm", "-c", "2"}, 2, 2, 4},
        {{"-e", "a-law", "-c", "1"}, 6, 1, 8},
        {{"-e", "u-law", "-c", "2"}, 7, 2, 8},
        {{"-e", "ima-adpcm", "-c", "1"}, 17, 1, 4},
        {{"-e", "gsm-full-rate", "-c", "1"}, 49, 1, 0},
    };
    for (const Case& c : cases) {
        const QString name = dir.filePath(c.Options.join("") + ".wav");
        QStringList args{"-n", "-r", "8000"};
        args << c.Options << name << "synth"
             << "0.5"
             << "sine"
             << "440";
        ASSERT_EQ(RunTool("sox", args).ExitCode, 0) << c.Options.join(" ").toStdString();
        const QByteArray file = ReadAll(name);
        // The samples start 8 bytes after the tag, past the id and the size field; the size is
        // therefore read from the 4 bytes before dataAt.
        const qsizetype dataAt = file.indexOf("data") + 8;

        TWaveIOCBPtr block;
        ASSERT_EQ(WaveFileOpen(block, name), 0) << c.Options.join(" ").toStdString();
        const TWaveFormatEx* f = block->WaveFormat.get();
        EXPECT_EQ(f->wFormatTag, c.Tag);
        EXPECT_EQ(f->nChannels, c.Channels);
        EXPECT_EQ(f->wBitsPerSample, c.Bits);
        EXPECT_EQ(f->nSamplesPerSec, 8000u);
        EXPECT_EQ(block->DataOffset, dataAt);
        const std::int64_t declared = GetLE32(file.constData() + dataAt - 4);
        // An incomplete last block is not counted, so the declared size is cut down to a multiple
        // of nBlockAlign.
        EXPECT_EQ(block->DataSize, declared / f->nBlockAlign * f->nBlockAlign);
        // Half a second at 8,000 Hz is 4,000 samples. For the compressed formats only the header,
        // offset and size are checked.
        if (c.Tag == 1) {
            EXPECT_EQ(block->Samples, 4000);
            // The samples read through the routines are sox's own.
            ASSERT_EQ(WaveReopen(block.get()), 0);
            QByteArray got(int(block->DataSize), 0);
            EXPECT_EQ(WaveRead(block.get(), got.data(), got.size()), got.size());
            EXPECT_EQ(got, SoxRawSamples(name));
        }
        WaveFileFree(block);
    }
}

TEST(WaveIO, ReaderToleratesWhatOtherWritersLeave) {
    const QByteArray fmt = Chunk("fmt ", PcmFmt(1, 8000, 16));
    const QByteArray samples = Sine16(50000, 1); // 100,000 bytes
    const QByteArray info = Chunk("LIST", "INFO" + Chunk("INAM", "x"));
    // Offsets follow from the chunks in front: 12 + (8 + 16) + 8 = 44 with a 16-byte fmt chunk
    // first, 12 + 8 = 20 when data comes first, and 44 + 10 = 54 behind a 2-byte DISP chunk. The
    // row that declares 0 bytes has the sizes of a header never updated after recording: 36 is 4 +
    // 24 + 8.
    struct Case {
        const char* What;
        QByteArray File;
        int Code;
        std::int64_t DataSize, DataOffset;
    } cases[] = {
        {"data declaring 0, samples to the end", Riff(fmt + Chunk("data", samples, 0), 36), 0, 100000, 44},
        {"data ends where a LIST begins", Riff(fmt + Chunk("data", samples.left(1000)) + info), 0, 1000, 44},
        {"data declared past the end is clipped", Riff(fmt + Chunk("data", samples.left(1000), 99999)), 0,
         1000, 44},
        {"the first of two data chunks", Riff(fmt + Chunk("data", samples.left(8)) + Chunk("data", samples)),
         0, 8, 44},
        {"fmt after data", Riff(Chunk("data", samples.left(10)) + fmt), 0, 10, 8 + 12},
        {"RIFF size past the end", Riff(fmt + Chunk("data", samples.left(10)), 999999), 0, 10, 44},
        {"chunks past a short RIFF size", Riff(fmt + Chunk("data", samples.left(10)), 4), 0, 10, 44},
        {"no fmt", Riff(Chunk("data", samples.left(10))), WIOERR_GENERAL, 0, 0},
        {"no data", Riff(fmt), WIOERR_GENERAL, 0, 0},
        {"not RIFF", "RIFX" + Riff(fmt).mid(4), WIOERR_FILEERROR, 0, 0},
        {"not WAVE", Riff(fmt).replace(8, 4, "AVI "), WIOERR_FILEERROR, 0, 0},
        {"empty", QByteArray(), WIOERR_FILEERROR, 0, 0},
        {"fmt shorter than 16 bytes", Riff(Chunk("fmt ", PcmFmt(1, 8000, 16).left(14)) + Chunk("data", "ab")),
         WIOERR_GENERAL, 0, 0},
        {"zero block alignment", Riff(Chunk("fmt ", Fmt(17, 1, 8000, 4000, 0, 4)) + Chunk("data", "ab")),
         WIOERR_GENERAL, 0, 0},
        {"zero rate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 0, 2, 16)) + Chunk("data", "ab")), WIOERR_GENERAL, 0,
         0},
        {"zero channels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 0, 0, 16)) + Chunk("data", "ab")),
         WIOERR_GENERAL, 0, 0},
        {"PCM frames too large for their field",
         Riff(Chunk("fmt ", Fmt(1, 65535, 8000, 0, 0, 65535)) + Chunk("data", "ab")), WIOERR_GENERAL, 0, 0},
        {"PCM byte rate too large for its field",
         Riff(Chunk("fmt ", Fmt(1, 2, 0x7FFFFFFF, 0, 0, 16)) + Chunk("data", "ab")), WIOERR_GENERAL, 0, 0},
        {"odd 8-bit data keeps its pad byte out",
         Riff(Chunk("fmt ", PcmFmt(1, 8000, 8)) + Chunk("data", "abc") + info), 0, 3, 44},
        {"an INFO sub-chunk running past its list",
         Riff(fmt + Chunk("data", "abcd") + Chunk("LIST", "INFO" + QByteArray("INAM") + Le32(500) + "xy")), 0,
         4, 44},
        {"a DISP chunk too short for its type", Riff(fmt + Chunk("DISP", "ab") + Chunk("data", "abcd")), 0, 4,
         54},
    };
    for (const Case& c : cases) {
        TWaveIOCBPtr block;
        EXPECT_EQ(WaveMemoryOpen(block, c.File.constData(), c.File.size()), c.Code) << c.What;
        if (c.Code != 0) {
            // A failed open must leave the pointer empty, so callers can't go on with a half-read
            // block.
            EXPECT_FALSE(block) << c.What;
            continue;
        }
        ASSERT_TRUE(block) << c.What;
        EXPECT_EQ(block->DataSize, c.DataSize) << c.What;
        EXPECT_EQ(block->DataOffset, c.DataOffset) << c.What;
        EXPECT_EQ(block->Samples, WaveBytesToSamples(block->WaveFormat.get(), c.DataSize)) << c.What;
    }

    // A PCM header with a wrong alignment and rate is corrected, and the size is counted
    // in frames of the corrected alignment.
    const QByteArray wrong =
        Riff(Chunk("fmt ", Fmt(1, 2, 8000, 1234, 3, 16)) + Chunk("data", samples.left(10)));
    TWaveIOCBPtr block;
    ASSERT_EQ(WaveMemoryOpen(block, wrong.constData(), wrong.size()), 0);
    // Two channels of 16 bits make 4 bytes per frame and 4 * 8000 = 32,000 bytes per second. The
    // 10 data bytes then hold 2 whole frames, 8 bytes; the alignment of 3 from the header would
    // have given 9.
    EXPECT_EQ(block->WaveFormat->nBlockAlign, 4);
    EXPECT_EQ(block->WaveFormat->nAvgBytesPerSec, 32000u);
    EXPECT_EQ(block->DataSize, 8);
    EXPECT_EQ(block->Samples, 2);
    // A non-PCM cbSize beyond its chunk is cut to the bytes present.
    const QByteArray big = Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4096, 256, 4) + Le16(60000) + "xyzw") +
                                Chunk("data", QByteArray(512, 'a')));
    ASSERT_EQ(WaveMemoryOpen(block, big.constData(), big.size()), 0);
    // The header claims 60,000 extra bytes but only "xyzw" follows, so the record is 18 + 4 = 22
    // bytes long. Trusting the claim would mean reading past the chunk.
    EXPECT_EQ(block->WaveFormat->cbSize, 4);
    EXPECT_EQ(SizeOfWaveFormat(block->WaveFormat.get()), 22);
}

TEST(WaveIO, ReadingAndSeeking) {
    const QByteArray samples = Sine16(1000, 2);
    const QByteArray file = Riff(Chunk("fmt ", PcmFmt(2, 8000, 16)) + Chunk("data", samples));
    TWaveIOCBPtr block;
    ASSERT_EQ(WaveMemoryOpen(block, file.constData(), file.size()), 0);
    EXPECT_EQ(WaveRead(block.get(), nullptr, 0), -1); // not reopened yet
    ASSERT_EQ(WaveReopen(block.get()), 0);
    // 1,000 frames of 4 bytes. BytesLeft counts bytes while Position counts frames, so after 3,000
    // bytes Position is 750.
    EXPECT_EQ(block->BytesLeft, 4000);
    char buffer[3000];
    EXPECT_EQ(WaveRead(block.get(), buffer, 3000), 3000);
    EXPECT_EQ(QByteArray(buffer, 3000), samples.left(3000));
    EXPECT_EQ(block->Position, 750);
    // A read that reaches the end returns what is left; only the read after it gives -1.
    EXPECT_EQ(WaveRead(block.get(), buffer, 3000), 1000);
    EXPECT_EQ(block->Position, 1000);
    EXPECT_EQ(WaveRead(block.get(), buffer, 3000), -1); // exhausted: the position stays at the end
    EXPECT_EQ(block->Position, 1000);

    EXPECT_EQ(WaveSeek(block.get(), 5000), 0); // past the end: the last sample
    // The seek stops at the start of the last frame, not behind it, so one frame of 4 bytes can
    // still be read.
    EXPECT_EQ(block->Position, 999);
    EXPECT_EQ(block->BytesLeft, 4);
    EXPECT_EQ(WaveRead(block.get(), buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), samples.right(4));
    EXPECT_EQ(WaveSeek(block.get(), 10), 0);
    EXPECT_EQ(WaveRead(block.get(), buffer, 8), 8);
    // Frame 10 of 4 bytes each begins at byte 40.
    EXPECT_EQ(QByteArray(buffer, 8), samples.mid(40, 8));
    // Seeking too far is clamped, but a negative position is an error.
    EXPECT_EQ(WaveSeek(block.get(), -1), WIOERR_FILEERROR);
    EXPECT_EQ(WaveSetIOBuffer(block.get(), 16384), 0); // memory: nothing to do
    EXPECT_EQ(WaveFileFinish(block.get()), 0);         // read only: just closed
    EXPECT_FALSE(block->Handle);

    // Seeking in empty data lands at its start with nothing to read.
    const QByteArray empty = Riff(Chunk("fmt ", PcmFmt(2, 8000, 16)) + Chunk("data", ""));
    ASSERT_EQ(WaveMemoryOpen(block, empty.constData(), empty.size()), 0);
    ASSERT_EQ(WaveReopen(block.get()), 0);
    EXPECT_EQ(WaveSeek(block.get(), 3), 0);
    EXPECT_EQ(block->Position, 0);
    EXPECT_EQ(WaveRead(block.get(), buffer, 4), -1);
}

// Provokes the failures one kind at a time. Every `*faults = TMMIOFaults()` clears both the limits
// and the counters, so no fault leaks into the next step.
TEST(WaveIO, EveryResultCodeThroughFaults) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_EQ(WriteWave(good, PcmFormat(16, 2, 44100), Sine16(2000, 2)), 0);
    // Shared with the wrapped media, so a limit changed here also takes effect on a file that is
    // already open.
    auto faults = std::make_shared<TMMIOFaults>();
    // The hook stays in force for every open until it is cleared at the end of the test; the good
    // file is written before it is set.
    SetMMIOOpenHook([&](std::unique_ptr<TMMIOBackend> b, const QString&, TMMIOMode) {
        return WrapWithFaults(std::move(b), faults);
    });
    const TWaveFormatEx cd = PcmFormat(16, 2, 44100);
    TWaveIOCBPtr block;

    // Missing parameters.
    EXPECT_EQ(WaveCreateInit(block, nullptr), WIOERR_BADPARAM);
    EXPECT_EQ(WaveFileCreate(nullptr, good), WIOERR_BADPARAM);
    ASSERT_EQ(WaveCreateInit(block, &cd), 0);
    EXPECT_EQ(WaveFileCreate(block.get(), ""), WIOERR_BADPARAM);
    EXPECT_EQ(WaveSetIOBuffer(nullptr, 8192), WIOERR_BADPARAM);
    EXPECT_EQ(WaveReopen(nullptr), WIOERR_BADPARAM);
    // No open file where one is needed.
    EXPECT_EQ(WaveSetIOBuffer(block.get(), 8192), WIOERR_GENERAL);
    EXPECT_EQ(WaveWrite(block.get(), "abcd", 4), -1);

    struct OpenCase {
        const char* What;
        TMMIOFaults Faults;
        int Code;
    };
    TMMIOFaults openFails, readFails, allocFails;
    openFails.FailOpen = true;
    // Zero allows no read at all, so the very first one fails.
    readFails.FailReadAfter = 0;
    allocFails.MaxAllocation = 8;
    const OpenCase opens[] = {{"open", openFails, WIOERR_FILEERROR},
                              {"read", readFails, WIOERR_FILEERROR},
                              {"allocation", allocFails, WIOERR_NOMEM}};
    for (const OpenCase& c : opens) {
        *faults = c.Faults;
        // The faults are still set when IsWaveFile runs, so it answers false for a file that
        // merely can't be read, and true again once they are cleared.
        EXPECT_EQ(WaveFileOpen(block, good), c.Code) << c.What;
        EXPECT_FALSE(block);
        EXPECT_FALSE(IsWaveFile(good));
    }
    *faults = TMMIOFaults();
    EXPECT_TRUE(IsWaveFile(good));
    EXPECT_FALSE(IsWaveFile(""));

    // INFO and DISP failures are passed on by the open.
    const QString tagged = dir.filePath("tagged.wav");
    ASSERT_EQ(WriteWave(tagged, cd, Sine16(10, 2), 4096,
                        [](TWaveIOCB* b) { RiffSetInfo(b->InfoList.get(), "ICMT", QByteArray(100, 'c')); }),
              0);
    faults->MaxAllocation = 50; // the fmt chunk fits, the INFO list does not
    EXPECT_EQ(WaveFileOpen(block, tagged), RIFF_ERR_NOMEM);
    *faults = TMMIOFaults();
    EXPECT_EQ(RiffReadInfo(nullptr, TMMCKInfo(), nullptr), RIFF_ERR_PARAM);
    EXPECT_EQ(RiffWriteDisp(nullptr, nullptr), RIFF_ERR_PARAM);

    // Each read failing in turn: a clean failure of the open (an INFO list too long for one
    // buffered read fails with its own code), never a success that takes the trailing
    // chunks for samples or loses the tags.
    const QString big = dir.filePath("big.wav");
    ASSERT_EQ(WriteWave(big, cd, Sine16(5000, 2), 4096,
                        [](TWaveIOCB* b) { RiffSetInfo(b->InfoList.get(), "ICMT", QByteArray(10000, 'c')); }),
              0);
    std::set<int> codes;
    // Allows one more read on each round until the open succeeds, so every read the open makes
    // fails once. The limit of 100 ends the loop if it never does.
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 100);
        *faults = TMMIOFaults();
        faults->FailReadAfter = n;
        const int r = WaveFileOpen(block, big);
        if (r == 0)
            break;
        codes.insert(r);
        EXPECT_FALSE(block);
    }
    // Both codes must have turned up and no other one.
    EXPECT_EQ(codes, (std::set<int>{RIFF_ERR_IO, WIOERR_FILEERROR}));
    // The block comes from the round that succeeded: 5,000 frames of 4 bytes, without the trailing
    // fact and LIST chunks.
    EXPECT_EQ(block->DataSize, 20000);
    EXPECT_EQ(RiffGetInfo(block->InfoList.get(), "ICMT").size(), 10000);
    // Reading: a failing medium is -1 and leaves the position where it was.
    *faults = TMMIOFaults();
    ASSERT_EQ(WaveReopen(block.get()), 0);
    // Without a buffer the second read has to go to the medium, where the fault waits; buffered
    // bytes could have served it.
    ASSERT_EQ(WaveSetIOBuffer(block.get(), 0), 0);
    char sample[16];
    ASSERT_EQ(WaveRead(block.get(), sample, 16), 16);
    // Setting the limit to the number of reads already made lets the next one fail.
    faults->FailReadAfter = faults->Reads;
    EXPECT_EQ(WaveRead(block.get(), sample, 16), -1);
    // Only the first 16 bytes, 4 frames, were read and counted.
    EXPECT_EQ(block->Position, 4);
    EXPECT_EQ(block->BytesLeft, 20000 - 16);
    WaveFileFree(block);
    *faults = TMMIOFaults();

    // Reopening, seeking.
    ASSERT_EQ(WaveFileOpen(block, good), 0);
    // WaveReopen opens the file anew, so a failing open shows here although WaveFileOpen has just
    // succeeded.
    faults->FailOpen = true;
    EXPECT_EQ(WaveReopen(block.get()), WIOERR_FILEERROR);
    *faults = TMMIOFaults();
    ASSERT_EQ(WaveReopen(block.get()), 0);
    EXPECT_EQ(WaveSetIOBuffer(block.get(), 32768), 0);
    faults->MaxAllocation = 100;
    EXPECT_EQ(WaveSetIOBuffer(block.get(), 32768), WIOERR_NOMEM);
    faults->FailReadAfter = faults->Reads;
    EXPECT_EQ(WaveSeek(block.get(), 10), WIOERR_FILEERROR);
    // A null destination with a length is refused with -1.
    EXPECT_EQ(WaveRead(block.get(), nullptr, 10), -1);
    WaveFileFree(block);
    *faults = TMMIOFaults();

    // Creating: a failure leaves no file behind.
    const QString made = dir.filePath("made.wav");
    faults->FailOpen = true;
    ASSERT_EQ(WaveCreateInit(block, &cd), 0);
    EXPECT_EQ(WaveFileCreate(block.get(), made), WIOERR_FILEERROR);
    EXPECT_FALSE(WaveFileExists(made));
    *faults = TMMIOFaults();
    faults->FailWriteAfter = 0; // the file is made, its chunk sizes cannot be written
    // The same block is used again after the failed create, and once more below: a failure must
    // leave it fit for another attempt.
    EXPECT_EQ(WaveFileCreate(block.get(), made), WIOERR_FILEERROR);
    EXPECT_FALSE(WaveFileExists(made));
    // A write the medium refuses is -1 (the block is larger than the buffer: written at once).
    *faults = TMMIOFaults();
    ASSERT_EQ(WaveFileCreate(block.get(), made), 0);
    faults->FailWriteAfter = faults->Writes;
    // 8,000 frames of 4 bytes are 32,000 bytes.
    const QByteArray second = Sine16(8000, 2);
    EXPECT_EQ(WaveWrite(block.get(), second.constData(), second.size()), -1);
    // DataSize grows only by what was taken, so a refused write leaves it at 0.
    EXPECT_EQ(block->DataSize, 0);
    EXPECT_EQ(WaveFileFinish(block.get()), WIOERR_FILEERROR); // its header never reached the disk
    *faults = TMMIOFaults();
    // Finishing: a full disk or a failed flush is reported, not swallowed.
    TMMIOFaults diskFull, syncFails;
    // Each round writes four times 1,600 bytes, 6,400 in all, so 2,000 bytes of space run out
    // along the way.
    diskFull.SpaceLeft = 2000;
    syncFails.FailSync = true;
    for (const TMMIOFaults& f : {diskFull, syncFails}) {
        *faults = f;
        ASSERT_EQ(WaveCreateInit(block, &cd), 0);
        ASSERT_EQ(WaveFileCreate(block.get(), made), 0);
        const QByteArray data = Sine16(400, 2);
        std::int64_t written = 0;
        for (int i = 0; i < 4; ++i)
            written += std::max<std::int64_t>(0, WaveWrite(block.get(), data.constData(), data.size()));
        EXPECT_GT(written, 0);
        EXPECT_EQ(WaveFileFinish(block.get()), WIOERR_FILEERROR);
        // The handle is released even when finishing reports an error.
        EXPECT_FALSE(block->Handle);
        // Only the disk-full case sets SpaceLeft to 0 or more; a failed flush doesn't shorten the
        // file.
        if (f.SpaceLeft >= 0) {
            // Still a whole WAVE file of the samples that reached the disk.
            const qint64 size = QFileInfo(made).size();
            QFile file(made);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(46);
            EXPECT_EQ(GetLE32(head.constData() + 4), std::uint32_t(size - 8));
            // The samples run to the very end of the file, so there is no fact chunk to subtract
            // here, and the length must still be whole 4-byte frames.
            EXPECT_EQ(GetLE32(head.constData() + 42), std::uint32_t(size - 46));
            EXPECT_GT(size, 46);
            EXPECT_EQ((size - 46) % 4, 0);
        }
    }
    // The hook refers to the local variables of this test, so it must not outlive them.
    SetMMIOOpenHook(nullptr);
}

TEST(WaveIO, WritingStopsBeforeRiffSizesWouldWrap) {
    QTemporaryDir dir;
    const QString name = dir.filePath("long.wav");
    const TWaveFormatEx cd = PcmFormat(16, 2, 44100);
    TWaveIOCBPtr block;
    ASSERT_EQ(WaveCreateInit(block, &cd), 0);
    ASSERT_EQ(WaveFileCreate(block.get(), name), 0);
    // Jump to the last bytes RIFF can describe (the file stays sparse).
    const std::int64_t limit = 0xFFFFFFFFLL + 8 - 13;
    // Moves the medium itself instead of calling WaveSeek, which would stop at the last frame
    // written.
    ASSERT_EQ(block->Handle->Seek(limit - 1000, SEEK_SET), limit - 1000);
    const QByteArray data(1000, 'a');
    EXPECT_EQ(WaveWrite(block.get(), data.constData(), 1000), 1000);
    // A full file gives 0, not the -1 of a failing medium.
    EXPECT_EQ(WaveWrite(block.get(), data.constData(), 4), 0);
    EXPECT_EQ(WaveFileFinish(block.get()), 0);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(46);
    const std::int64_t size = file.size();
    EXPECT_LE(size, 0xFFFFFFFFLL + 8);
    // The data ends at 4,294,967,290 and the fact chunk brings the file to 4,294,967,302, one byte
    // below the largest size, so another 4-byte frame would pass it.
    EXPECT_GT(size + 4, 0xFFFFFFFFLL + 8); // no further sample would have fitted
    EXPECT_EQ(GetLE32(head.constData() + 4), std::uint32_t(size - 8));
    // 46 bytes lie before the samples and the 12 of the fact chunk behind them.
    EXPECT_EQ(GetLE32(head.constData() + 42), std::uint32_t(size - 46 - 12));
    QFile::remove(name);
}
