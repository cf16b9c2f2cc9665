/*
 * Drives the MPEG source component, and the handle-based decoder library, with generated audio
 * files and checks the results against outside tools: mp3val for frame counts, mutagen for header
 * fields, mpg123 for decoded samples. Audio is pulled in two ways. PullToTheEnd runs the component
 * under a trigger, as a playing chain would, while PullDirect calls BufferLoad itself and so sees
 * where each buffer ends. PullDirect needs the component opened and started before real audio
 * comes out. Closing puts the component back at frame 0, which lets one object serve several
 * passes.
 */
#include "audio/mpeg/MMMPEG.h"
#include "audio/chain/MMTrigger.h"
#include "audio/mpeg/MpegFrameHdr.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/MpegFrames.h"
#include "support/Tools.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// mp3val's reading: the frames it counts (the LAME/Xing header frame among them), and
// "MPEG 1 Layer III" and the like.
struct TMp3val {
    int Frames = -1;
    QString Kind;
};
TMp3val Mp3val(const QString& path) {
    const QString out = QString::fromUtf8(RunTool("mp3val", {path}).Out);
    // A line such as "77 MPEG frames (MPEG 1 Layer III)" yields 77 and "MPEG 1 Layer III". Without
    // a match both captures are empty, so the result is 0 frames and an empty kind, and the test
    // carries on after the failed expectation.
    const QRegularExpressionMatch m = QRegularExpression("(\\d+) MPEG frames \\(([^)]+)\\)").match(out);
    EXPECT_TRUE(m.hasMatch()) << out.toStdString();
    return {m.captured(1).toInt(), m.captured(2)};
}

// Whether the file's first frame is a LAME/Xing header ("Xing" or "Info" inside it).
bool HasHeaderFrame(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    TMpegFrameHdr h;
    // Decoding starts at byte 0, so the answer is meaningful for files that begin with a frame,
    // not for files with a tag in front.
    h.Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    // The search is cut to the first frame's length, so the same letters occurring by chance in
    // later audio cannot count.
    const QByteArray first = bytes.left(h.FrameLen);
    return first.contains("Xing") || first.contains("Info");
}

// mutagen's reading: "version layer rate channels mode length" (it reads no Layer I).
QStringList Mutagen(const QString& path) {
    const char* script = "import sys; from mutagen.mp3 import MP3; i = MP3(sys.argv[1]).info; "
                         "print(i.version, i.layer, i.sample_rate, i.channels, i.mode, i.length)";
    // Six values come back for a file mutagen can read. When the script prints nothing, splitting
    // the empty text still gives a list of one empty string, so callers check the size before
    // indexing.
    return QString::fromUtf8(RunTool("/usr/bin/python3", {"-c", script, path}).Out.trimmed()).split(' ');
}

// Pulls the component through a trigger pump to the end of the stream: the bytes delivered.
std::int64_t PullToTheEnd(TMMMPEGFile& file, int bufferSize = 4000) {
    TMMTrigger trigger;
    trigger.SetInput(&file);
    trigger.SetBufferSize(bufferSize);
    // The callbacks write these while this thread polls in WaitUntil, hence the atomics.
    std::atomic<std::int64_t> bytes{0};
    std::atomic<bool> stopped{false};
    // Counts the bytes recorded, not the buffer size, so a short last buffer adds what it really
    // holds.
    trigger.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr h) { bytes += h->dwBytesRecorded; };
    trigger.OnStop = [&](QObject*) { stopped = true; };
    trigger.Start();
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, 60000));
    EXPECT_EQ(trigger.LastError(), "");
    // Closing also rewinds the file, so a second call on the same component delivers the whole
    // stream again.
    trigger.Close();
    return bytes;
}

// Pulls buffers straight from an opened and started component until it has no more; where
// the source rewound for a loop goes into rewinds.
QByteArray PullDirect(TMMMPEGFile& file, TMMLoopRec loop = {}, int limit = 100000,
                      std::vector<qsizetype>* rewinds = nullptr) {
    QByteArray all;
    // Room for three decoded frames of 16-bit stereo at 1,152 samples: 3 x 4,608 = 13,824 bytes.
    std::vector<char> data(4608 * 3);
    TMMWaveHdr h;
    h.lpData = data.data();
    h.dwBufferLength = std::uint32_t(data.size());
    h.LoopRec = loop;
    // The limit is what ends the loop when the source keeps reporting more, as it does with
    // silence. A limit of 2 makes two BufferLoad calls at most.
    for (bool more = true; more && limit-- > 0;) {
        // Reset before each call, so the loop goes on only if BufferLoad itself sets it to true.
        more = false;
        h.dwBytesRecorded = 0;
        file.BufferLoad(&h, more);
        all.append(data.data(), h.dwBytesRecorded);
        // A temporary count of -1 is the mark of a rewind. The offset is taken after the append,
        // so it is the end of the buffer that carried the mark.
        if (h.LoopRec.dwLoopTmpCnt == -1 && rewinds)
            rewinds->push_back(all.size());
        // The header is reused for the next call; without this reset one rewind would be recorded
        // again with each later buffer.
        h.LoopRec.dwLoopTmpCnt = 0;
    }
    return all;
}

// An empty result means nothing was thrown. Exceptions of other types are not caught here and fail
// the calling test.
QString ErrorText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EMMMpegError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// MPEG Layer III in a RIFF WAVE file (format tag 85).
QByteArray RiffMp3(const QByteArray& mp3, std::uint16_t tag) {
    // The format block is the 18 bytes of an extended wave format plus 12 extra bytes, which is
    // why 12 goes in at offset 16. Fields not set below, such as the bits per sample at offset 14,
    // stay zero.
    QByteArray fmt(30, '\0');
    qToLittleEndian<quint16>(tag, fmt.data());
    qToLittleEndian<quint16>(2, fmt.data() + 2);
    qToLittleEndian<quint32>(44100, fmt.data() + 4);
    qToLittleEndian<quint32>(16000, fmt.data() + 8);
    qToLittleEndian<quint16>(1, fmt.data() + 12);
    qToLittleEndian<quint16>(12, fmt.data() + 16);
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(mp3.size()), size.data());
    // The length is given explicitly because the four size bytes contain NULs, at which a plain C
    // string would end. 0x1e is the 30 bytes of the format block.
    QByteArray body = "WAVEfmt " + QByteArray("\x1e\0\0\0", 4) + fmt + "data" + size + mp3;
    QByteArray riffSize(4, '\0');
    // A RIFF size counts what follows the size field, and body already begins with "WAVE", so its
    // length is the right value.
    qToLittleEndian<quint32>(quint32(body.size()), riffSize.data());
    return "RIFF" + riffSize + body;
}

} // namespace

TEST(MMMPEGFile, ReportsTheFileAndDeliversEveryFrameThroughTheChain) {
    QTemporaryDir dir;
    struct TCase {
        QString Path;
        int Layer, Rate, Channels, SamplesPerFrame;
    };
    std::vector<TCase> cases;
    for (const TMp3Fixture& f : Mp3Fixtures())
        cases.push_back({f.Path, 3, f.Rate, f.Channels, f.SamplesPerFrame});
    // A variable bit rate, with its "Xing" header frame.
    MakeMp3(dir.filePath("vbr.mp3"), 3.0, 44100, 2, {"-V", "4"});
    cases.push_back({dir.filePath("vbr.mp3"), 3, 44100, 2, 1152});
    // Layers I and II, which no encoder here makes, from the frame synthesiser.
    cases.push_back(
        {WriteAll(dir.filePath("l1.mp1"), SilentFrames(0xFF, 0xC0, 0x00, 300)), 1, 44100, 2, 384});
    // Read as MPEG header bytes, 0xFD selects MPEG 1 Layer II, 0x84 a rate of 48,000 Hz and 0xC0 a
    // single channel.
    cases.push_back(
        {WriteAll(dir.filePath("l2.mp2"), SilentFrames(0xFD, 0x84, 0xC0, 200)), 2, 48000, 1, 1152});
    // The version bits in 0xF5 say MPEG 2, which halves 44,100 Hz to 22,050 Hz. Layer II keeps
    // 1,152 samples a frame there, unlike Layer III, which drops to 576.
    cases.push_back(
        {WriteAll(dir.filePath("lsf.mp2"), SilentFrames(0xF5, 0x50, 0x00, 100)), 2, 22050, 2, 1152});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TMMMPEGFile file;
        int changes = 0;
        file.OnChange = [&](QObject*) { ++changes; };
        file.SetFileName(c.Path);
        // Loading a file must notify once, not once for each property that changes with it.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(file.FileName(), c.Path);
        const TMp3val mp3val = Mp3val(c.Path);
        static const char* const layers[] = {"", "I", "II", "III"};
        EXPECT_EQ(mp3val.Kind,
                  QString("MPEG %1 Layer %2").arg(file.Version() == v1 ? "1" : "2", layers[c.Layer]));
        EXPECT_EQ(file.Layer(), c.Layer);
        EXPECT_EQ(file.SampleRate(), c.Rate);
        EXPECT_EQ(file.PlayBackRate(), c.Rate);
        EXPECT_EQ(file.Mode() == smSingleChannel ? 1 : 2, c.Channels);
        const QStringList theirs = Mutagen(c.Path);
        if (c.Layer > 1) {
            ASSERT_EQ(theirs.size(), 6);
            EXPECT_EQ(theirs[0] == "1" ? v1 : v2LSF, file.Version());
            EXPECT_EQ(QString::number(file.Layer()), theirs[1]);
            EXPECT_EQ(QString::number(file.SampleRate()), theirs[2]);
            EXPECT_EQ(QString::number(file.Mode()), theirs[4]);
        }

        int progress = -1;
        file.ScanFile(0, 0, [&](int percent) { progress = percent; });
        EXPECT_EQ(progress, 100);
        // mp3val counts the Xing or Info header frame, but it carries no audio and the component
        // leaves it out, so one is taken off when it is there.
        EXPECT_EQ(file.Frames(), mp3val.Frames - (HasHeaderFrame(c.Path) ? 1 : 0));
        if (c.Layer > 1) {
            // Both sides are in milliseconds. The tolerance covers about one frame at the lowest
            // rate here: 1,152 / 22,050 s is 52 ms.
            EXPECT_NEAR(file.Time(), theirs[5].toDouble() * 1000, 60);
        }
        const TWaveFormatEx* format = file.GetPWaveFormat();
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->nChannels, c.Channels);
        EXPECT_EQ(format->nSamplesPerSec, std::uint32_t(c.Rate));
        EXPECT_EQ(format->wBitsPerSample, 16);
        EXPECT_EQ(file.FrameBytes(), c.SamplesPerFrame * 2 * c.Channels);

        // The default buffer of 4,000 bytes is no multiple of a stereo frame, and the 6,912 of the
        // second pass is one and a half. The total must not depend on how buffers cut the frames.
        EXPECT_EQ(PullToTheEnd(file), std::int64_t(file.Frames()) * c.SamplesPerFrame * 2 * c.Channels);
        // And once more: closing returned to the start.
        EXPECT_EQ(PullToTheEnd(file, 2304 * 3),
                  std::int64_t(file.Frames()) * c.SamplesPerFrame * 2 * c.Channels);
    }
}

TEST(MMMPEGFile, SeeksByFrameAndTellsThePosition) {
    const TMp3Fixture& f = Mp3Fixtures().front(); // 44,100 Hz stereo
    TMMMPEGFile file;
    file.SetFileName(f.Path);
    file.SetExactposition(true);
    EXPECT_TRUE(file.Exactposition());
    file.ScanFile(0, 0, nullptr);
    const std::int64_t frames = file.Frames();
    // The seeks below go to frames 20 and 30, so a shorter file would make the size checks
    // meaningless.
    ASSERT_GT(frames, 40);

    // A position set before the chain opens is where it starts, and the frames from there
    // are what a decoder that skips to that frame gives.
    file.SetPosition(30);
    EXPECT_EQ(file.GetPosition(), 30);
    file.Open();
    file.Start();
    const QByteArray rest = PullDirect(file);
    EXPECT_EQ(rest.size(), (frames - 30) * 4608);
    // mpg123 skips the same 30 frames and writes raw samples. Without --no-gapless it could trim
    // the encoder's padding and the byte counts would differ. Layer III frames may borrow bits
    // from earlier ones, so the match also covers the first frames after the seek.
    const QByteArray skipped = RunTool("mpg123", {"-q", "--no-gapless", "-k", "30", "-s", f.Path}).Out;
    EXPECT_EQ(rest, skipped);
    file.Close();
    EXPECT_EQ(file.GetPosition(), 0);

    // While decoding, frame 1 is reached from frame 0 and decoded forward.
    file.Open();
    file.Start();
    file.SetPosition(1);
    EXPECT_EQ(file.GetPosition(), 1);
    file.SetPosition(20);
    EXPECT_EQ(file.GetPosition(), 20);
    EXPECT_EQ(PullDirect(file).size(), (frames - 20) * 4608);
    EXPECT_TRUE(file.Mpeg()->IsDone());
    file.Close();
    // The component takes a negative frame without an error, whereas mpeg_SetPosition in the
    // library test answers -1 with MPEG_ERR_POSITION.
    EXPECT_EQ(ErrorText([&] { file.SetPosition(-5); }), "") << "a negative frame is frame 0";

    // Another component takes over the file, its settings and its position.
    file.SetPosition(7);
    // Set while the file is closed, because an open component refuses a change of channel mode.
    file.SetChannelMode(cmDownMix);
    file.SetTrailingHeader(128);
    TMMMPEGFile copy;
    copy.Assign(&file);
    EXPECT_EQ(copy.FileName(), f.Path);
    EXPECT_EQ(copy.GetPosition(), 7);
    EXPECT_EQ(copy.ChannelMode(), cmDownMix);
    EXPECT_EQ(copy.TrailingHeader(), 128);
    // One channel from a stereo file shows that the copied mode also took effect in the format,
    // and was not merely stored.
    EXPECT_EQ(copy.GetPWaveFormat()->nChannels, 1);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Mpeg()->IsEmpty());
    EXPECT_EQ(copy.FileName(), "");
}

TEST(MMMPEGFile, ChannelModesLoopsAndSilence) {
    const TMp3Fixture& stereo = Mp3Fixtures().front();
    TMMMPEGFile file;
    file.SetFileName(stereo.Path);
    file.ScanFile(0, 0, nullptr);
    const std::int64_t frameBytes = 4608, frames = file.Frames();
    // cmBoth comes last so that the file is left in stereo; the silence and loop checks below
    // count on 4,608 bytes a frame.
    for (TChannelMode mode : {cmLeft, cmRight, cmDownMix, cmBoth}) {
        SCOPED_TRACE(int(mode));
        file.SetChannelMode(mode);
        EXPECT_EQ(file.ChannelMode(), mode);
        const int channels = mode == cmBoth ? 2 : 1;
        EXPECT_EQ(file.GetPWaveFormat()->nChannels, channels);
        EXPECT_EQ(file.FrameBytes(), frameBytes * channels / 2);
        EXPECT_EQ(PullToTheEnd(file), frames * frameBytes * channels / 2);
    }
    file.Open();
    EXPECT_EQ(ErrorText([&] { file.SetChannelMode(cmLeft); }), "Change to property while device was open");

    // Opened but not started, or not enabled: whole buffers of silence.
    QByteArray silence = PullDirect(file, {}, 2);
    // Two calls of 13,824 bytes each, zeroed throughout.
    EXPECT_EQ(silence, QByteArray(2 * 3 * 4608, '\0'));
    file.Start();
    file.Enabled = false;
    EXPECT_EQ(PullDirect(file, {}, 1), QByteArray(3 * 4608, '\0'));
    file.Enabled = true;

    // One loop: the file twice, the rewind marked.
    std::vector<qsizetype> rewinds;
    // The silent buffers above used up no audio, so this still starts at frame 0 and yields two
    // full passes.
    const QByteArray twice = PullDirect(file, {1, 1, 1, 0}, 100000, &rewinds);
    // This offset holds only if the marked buffer ends exactly at the last frame, with nothing of
    // the second pass mixed in.
    EXPECT_EQ(rewinds, std::vector<qsizetype>{frames * frameBytes});
    EXPECT_EQ(twice.size(), 2 * frames * frameBytes);
    EXPECT_EQ(twice.left(frames * frameBytes), twice.mid(frames * frameBytes));
    file.Close();

    // A mono file stays mono whatever the mode.
    const TMp3Fixture& mono = Mp3Fixtures()[1];
    ASSERT_EQ(mono.Channels, 1);
    file.SetFileName(mono.Path);
    file.SetChannelMode(cmBoth);
    EXPECT_EQ(file.GetPWaveFormat()->nChannels, 1);
}

TEST(MMMPEGFile, EmptyMissingForeignAndBrokenFiles) {
    QTemporaryDir dir;
    TMMMPEGFile file;
    EXPECT_EQ(file.Version(), v1);
    EXPECT_EQ(file.Frames(), 0);
    EXPECT_EQ(file.Time(), 0);
    EXPECT_EQ(file.FrameBytes(), 0);
    EXPECT_EQ(file.GetPWaveFormat(), nullptr);
    file.Open();
    file.Start();
    char data[64];
    TMMWaveHdr h;
    h.lpData = data;
    h.dwBufferLength = sizeof data;
    // Starts at a value that cannot be right, so the zero checked below has to be written by
    // BufferLoad.
    h.dwBytesRecorded = 99;
    bool more = false;
    file.BufferLoad(&h, more);
    EXPECT_EQ(h.dwBytesRecorded, 0u);
    EXPECT_FALSE(more);
    file.Close();

    EXPECT_EQ(ErrorText([&] { file.SetFileName(dir.filePath("missing.mp3")); }), "Unable to open file");
    MakeTone(dir.filePath("pcm.wav"), 0.5);
    EXPECT_EQ(ErrorText([&] { file.SetFileName(dir.filePath("pcm.wav")); }), "No MPEG audio found in file");
    // A failed load leaves no file behind.
    EXPECT_TRUE(file.Mpeg()->IsEmpty());

    // Audio, then more than the decoder's resync limit of junk: decoding fails with an
    // error, never with a byte count.
    QByteArray broken = ReadAll(Mp3Fixtures().front().Path);
    QByteArray junk(20000, '\0');
    // A fixed pattern keeps the junk the same on each run; index 1 gives 7919 >> 3 = 989, stored
    // as the low byte 0xDD.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) >> 3);
    // The junk goes in behind 20,000 bytes of real audio, so loading succeeds and the failure
    // appears only while decoding.
    broken.insert(20000, junk);
    file.SetFileName(WriteAll(dir.filePath("broken.mp3"), broken));
    file.Open();
    file.Start();
    const QString error = ErrorText([&] { PullDirect(file); });
    EXPECT_TRUE(error.startsWith("Unable to decode MPEG audio")) << error.toStdString();
    file.Close();

    // Bytes at the end that are not audio are never read.
    const QByteArray frames = SilentFrames(0xFB, 0x90, 0x64, 50);
    file.SetFileName(WriteAll(dir.filePath("trail.mp3"), frames));
    // Each frame is 417 bytes, so leaving out 4,170 bytes at the end takes the count from 50 to
    // 40.
    file.SetTrailingHeader(417 * 10);
    EXPECT_EQ(file.TrailingHeader(), 417 * 10);
    file.ScanFile(0, 0, nullptr);
    EXPECT_EQ(file.Frames(), 40);
}

// The same MPEG bytes in a RIFF file are accepted under format tags 85 and 80 and refused under 2,
// so the tag decides there. Plain text named .mp3 is refused, so the extension does not decide.
// Names that cannot be opened give false, not an exception.
TEST(MMMPEGFile, IsMpegFile) {
    QTemporaryDir dir;
    const QByteArray mp3 = ReadAll(Mp3Fixtures().front().Path);
    MakeTone(dir.filePath("pcm.wav"), 0.5);
    struct TCase {
        QString Name;
        bool Mpeg;
    } cases[] = {
        {Mp3Fixtures().front().Path, true},
        {WriteAll(dir.filePath("a.mp2"), SilentFrames(0xFD, 0x84, 0xC0, 20)), true},
        {WriteAll(dir.filePath("layer3.wav"), RiffMp3(mp3, 85)), true},
        {WriteAll(dir.filePath("mpeg.wav"), RiffMp3(mp3, 80)), true},
        {WriteAll(dir.filePath("adpcm.wav"), RiffMp3(mp3, 2)), false},
        {dir.filePath("pcm.wav"), false},
        {WriteAll(dir.filePath("text.mp3"), QByteArray("hello world ").repeated(1000)), false},
        {dir.filePath("missing.mp3"), false},
        {"resource://missing", false},
        {"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsMpegFile(c.Name), c.Mpeg) << c.Name.toStdString();
}

TEST(MpegDecoderLibrary, InitialisationCallbacksAndErrorTexts) {
    // The code goes in as a request and comes out as a result. 12345 is not the expected
    // MPEG_INIT_RUNTIME, so no handle is made and the variable is overwritten with the error.
    std::int32_t code = 12345;
    EXPECT_EQ(mpeg_Init(code, nullptr, nullptr), nullptr);
    EXPECT_EQ(code, MPEG_ERR_INIT);
    EXPECT_GT(mpeg_Version(), 16);

    code = MPEG_INIT_RUNTIME;
    int notified = 0;
    // A lambda without captures converts to a plain function pointer, so the counter travels
    // through the instance pointer and has to outlive the handle.
    TMpegHandle h = mpeg_Init(
        code, [](int, void* instance) { ++*static_cast<int*>(instance); }, &notified);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(code, MPEG_OK);
    std::int64_t decoded = 0;
    EXPECT_EQ(mpeg_SetDecodeCallback(
                  h,
                  [](void* data, void*, std::int64_t bytes) { *static_cast<std::int64_t*>(data) += bytes; },
                  &decoded),
              MPEG_OK);
    EXPECT_EQ(mpeg_SetDecodeMode(h, 0), MPEG_OK);
    EXPECT_EQ(mpeg_SetDecodeMode(h, 1), MPEG_ERR_PARAM);
    EXPECT_TRUE(mpeg_GetEmpty(h));
    char buffer[4608];
    // Reads return a byte count, or an error code negated so that the two cannot be confused.
    EXPECT_EQ(mpeg_ReadDataBytes(h, buffer, sizeof buffer), -MPEG_ERR_NOT_OPEN);
    EXPECT_EQ(mpeg_SetFileName(h, Mp3Fixtures().front().Path), MPEG_OK);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(mpeg_OpenFile(h), MPEG_OK);
    EXPECT_EQ(mpeg_ReadDataBytes(h, buffer, sizeof buffer), 4608);
    EXPECT_EQ(mpeg_ReadDataBytes(h, buffer, 1000), 1000);
    // 4,608 + 1,000: the callback reports the bytes handed to the caller, not whole decoded
    // frames, which would make 9,216. The position is 1 because only the first frame has been used
    // up.
    EXPECT_EQ(decoded, 5608);
    EXPECT_EQ(mpeg_GetPosition(h), 1);
    EXPECT_EQ(mpeg_SetChannelMode(h, cmLeft), MPEG_ERR_PARAM); // not while decoding
    EXPECT_EQ(mpeg_CloseFile(h), MPEG_OK);
    EXPECT_EQ(mpeg_GetPosition(h), 0);
    EXPECT_EQ(mpeg_SetPosition(h, -1), MPEG_ERR_POSITION);

    QString text;
    EXPECT_EQ(mpeg_GetErrorText(h, MPEG_ERR_NO_FILE, text), MPEG_OK);
    EXPECT_EQ(text, "No file loaded");
    EXPECT_EQ(mpeg_GetErrorText(nullptr, MPEG_ERR_DECODE, text), MPEG_OK);
    EXPECT_EQ(text, "Unable to decode MPEG audio");
    EXPECT_EQ(mpeg_GetErrorText(h, 999, text), MPEG_ERR_PARAM);
    mpeg_Clear(h);
    EXPECT_TRUE(mpeg_GetEmpty(h));
    // The handle is passed by reference and set to null, as the next check shows.
    mpeg_Done(h);
    EXPECT_EQ(h, nullptr);
}
