#include "platform/xaudio/Decoder.h"
#include "platform/xaudio/Mpg123Setup.h"
#include "support/Mp3Fixtures.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {
struct TDecoder {
    XA_DecoderInfo* D = nullptr;
    XA_InputModule File;
    TDecoder() {
        EXPECT_EQ(decoder_new(&D), XA_SUCCESS);
        EXPECT_EQ(file_input_module_register(&File), XA_SUCCESS);
        EXPECT_EQ(decoder_input_module_register(D, &File), XA_SUCCESS);
    }
    ~TDecoder() { decoder_delete(D); }
    int Open(const QString& path) {
        int r = decoder_input_new(D, QFile::encodeName(path).constData(), XA_DECODER_INPUT_AUTOSELECT);
        return r == XA_SUCCESS ? decoder_input_open(D) : r;
    }
    void Close() {
        decoder_input_close(D);
        decoder_input_delete(D);
    }
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Every rate and channel count comes out as the reference's CD audio, frame by frame,
// and the length computed from a frame scan equals the decoded length.
TEST(XAudioDecoder, DecodesEveryFixtureAsCdAudio) {
    for (const TMp3Fixture& f : Mp3Fixtures()) {
        SCOPED_TRACE(f.Path.toStdString());
        TDecoder dec;
        ASSERT_EQ(dec.Open(f.Path), XA_SUCCESS);
        QByteArray all;
        std::vector<unsigned char> frame(XA_MAX_FRAME_BYTES + 16, 0xEE);
        int r;
        std::size_t largest = 0;
        while ((r = decoder_decode(dec.D, frame.data())) == XA_SUCCESS) {
            std::size_t n = dec.D->output_buffer->size;
            largest = std::max(largest, n);
            EXPECT_EQ(n % 4, 0u);
            EXPECT_EQ(dec.D->output_buffer->pcm_samples, frame.data());
            all.append(reinterpret_cast<const char*>(frame.data()), qsizetype(n));
        }
        EXPECT_EQ(r, XA_END_OF_INPUT);
        EXPECT_EQ(decoder_decode(dec.D, frame.data()), XA_END_OF_INPUT); // stays at the end
        EXPECT_LE(largest, XA_MAX_FRAME_BYTES);
        EXPECT_EQ(frame[XA_MAX_FRAME_BYTES], 0xEE);
        dec.Close();
        EXPECT_EQ(all.size(), f.Reference.size());
        EXPECT_TRUE(all == f.Reference) << "decoded audio differs from mpg123's";

        TMpg123Handle h = NewMpg123Handle(TMpg123Output::Native16);
        ASSERT_TRUE(h);
        ASSERT_EQ(mpg123_open(h.get(), QFile::encodeName(f.Path).constData()), MPG123_OK);
        std::int64_t frames = ScanFrameCount(h.get());
        EXPECT_GT(frames, 0);
        EXPECT_EQ(CdAudioBytes(f.Rate, frames * f.SamplesPerFrame), all.size());
    }
}

// Inputs that hold no MP3 fail the open; a decoder serves one input at a time.
TEST(XAudioDecoder, RefusesWhatItCannotDecode) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("empty.mp3"), {});
    WriteFile(dir.filePath("text.mp3"), QByteArray("just some words, no audio\n").repeated(400));
    std::mt19937 rng(7);
    QByteArray noise(20000, 0);
    for (char& c : noise)
        c = char(rng() & 0xFF);
    WriteFile(dir.filePath("noise.mp3"), noise);
    const struct {
        const char* name;
        int result;
    } cases[] = {{"missing.mp3", XA_ERROR_NO_SUCH_MODULE},
                 {"", XA_ERROR_NO_SUCH_MODULE}, // the folder itself
                 {"empty.mp3", XA_ERROR_OPEN_FAILED},
                 {"text.mp3", XA_ERROR_OPEN_FAILED},
                 {"noise.mp3", XA_ERROR_OPEN_FAILED}};
    TDecoder dec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dec.Open(dir.filePath(c.name)), c.result);
        EXPECT_EQ(decoder_decode(dec.D, nullptr), XA_ERROR_NO_INPUT);
        dec.Close();
    }

    const QString good = Mp3Fixtures().front().Path;
    ASSERT_EQ(dec.Open(good), XA_SUCCESS);
    EXPECT_EQ(decoder_input_new(dec.D, QFile::encodeName(good).constData(), XA_DECODER_INPUT_AUTOSELECT),
              XA_ERROR_INPUT_BUSY);
    EXPECT_EQ(decoder_decode(dec.D, nullptr), XA_SUCCESS); // the open input is untouched
    dec.Close();
    EXPECT_EQ(decoder_input_delete(dec.D), XA_ERROR_NO_INPUT);
}

// A file cut in the middle of a frame, or with a little rubbish inside, decodes what it
// holds and ends, as the mpg123 command does; a stream that breaks off for good fails.
TEST(XAudioDecoder, DamagedStreamsDecodeWhatTheyHoldOrFail) {
    QTemporaryDir dir;
    QByteArray whole = ReadAll(Mp3Fixtures().front().Path);
    auto splice = [&](int rubbish) {
        return whole.left(whole.size() / 3) + QByteArray(rubbish, '\x55') + whole.mid(whole.size() / 3);
    };
    const struct {
        const char* name;
        QByteArray bytes;
        int end;
    } cases[] = {{"cut.mp3", whole.left(whole.size() / 2 + 123), XA_END_OF_INPUT},
                 {"spliced.mp3", splice(500), XA_END_OF_INPUT},
                 {"broken.mp3", splice(3000), XA_ERROR_DECODE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.filePath(c.name);
        WriteFile(path, c.bytes);
        TDecoder dec;
        ASSERT_EQ(dec.Open(path), XA_SUCCESS);
        std::vector<unsigned char> frame(XA_MAX_FRAME_BYTES);
        QByteArray all;
        int r;
        while ((r = decoder_decode(dec.D, frame.data())) == XA_SUCCESS)
            all.append(reinterpret_cast<const char*>(frame.data()), qsizetype(dec.D->output_buffer->size));
        EXPECT_EQ(r, c.end);
        dec.Close();
        if (c.end == XA_END_OF_INPUT) {
            EXPECT_TRUE(all == ReferenceCdAudio(path));
        }
    }
}

// A file whose ID3v2 tag claims more bytes than the file holds (a tagger's fault): the audio
// behind the tag decodes as the file without the tag does in mpg123, however much the tag
// holds before it (a picture too); with no audio behind the tag the file is refused.
TEST(XAudioDecoder, AudioBehindATagThatRunsPastTheEndDecodes) {
    QTemporaryDir dir;
    const TMp3Fixture& f = Mp3Fixtures().front();
    const QByteArray audio = ReadAll(f.Path);
    const QByteArray title = QByteArray("TIT2") + QByteArray("\0\0\0\6\0\0\0Title", 12);
    const QByteArray picture =
        QByteArray("APIC") + QByteArray("\0\0\x27\x10\0\0", 6) + QByteArray(10000, '\xFF');
    const struct {
        const char* Name;
        QByteArray Frames, Audio;
    } cases[] = {
        {"title.mp3", title, audio}, {"picture.mp3", title + picture, audio}, {"none.mp3", title, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The size (synchsafe) claims 100,000 bytes more than there are.
        const int claimed = int(c.Frames.size() + c.Audio.size()) + 100000;
        QByteArray header("ID3\3\0\0", 6);
        for (int shift : {21, 14, 7, 0})
            header.append(char((claimed >> shift) & 0x7F));
        const QString path = dir.filePath(c.Name);
        WriteFile(path, header + c.Frames + c.Audio);
        EXPECT_TRUE(Id3v2RunsPastEnd(path));
        TDecoder dec;
        if (c.Audio.isEmpty()) {
            EXPECT_EQ(dec.Open(path), XA_ERROR_OPEN_FAILED);
            dec.Close();
            continue;
        }
        ASSERT_EQ(dec.Open(path), XA_SUCCESS);
        std::vector<unsigned char> frame(XA_MAX_FRAME_BYTES);
        QByteArray all;
        while (decoder_decode(dec.D, frame.data()) == XA_SUCCESS)
            all.append(reinterpret_cast<const char*>(frame.data()), qsizetype(dec.D->output_buffer->size));
        dec.Close();
        EXPECT_TRUE(all == f.Reference) << all.size() << " bytes, not " << f.Reference.size();
    }
    EXPECT_FALSE(Id3v2RunsPastEnd(f.Path));
}
