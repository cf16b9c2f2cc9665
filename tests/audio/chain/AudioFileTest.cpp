/*
 * Tests the audio-file source as a player of WAVE and MP3 files: what it decodes, and how its
 * volume envelope, panning, loops, position and end behave. Pull asks the source for one buffer at
 * a time, which lets a test check the state between buffers; TPlayChain lets a trigger do the
 * pulling and writes the result to a file. In both ways the chain is opened, started, stopped and
 * closed in that order, with the file name set beforehand. Constant-valued files make the envelope
 * visible in the samples, and the last test covers the fade list on its own.
 */
#include "audio/chain/MMAudio.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMPCMSup.h"
#include "support/EventLog.h"
#include "support/Gui.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

TWaveFormatEx Pcm(int bits, int channels, int rate) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    return f;
}

// A PCM file whose every frame holds the same samples.
QString ConstantFile(QTemporaryDir& dir, const QString& name, int rate, std::vector<std::int16_t> frame,
                     double seconds) {
    QByteArray data;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i)
        data.append(reinterpret_cast<const char*>(frame.data()), int(frame.size() * 2));
    const QString path = dir.filePath(name);
    // The size of the frame vector sets the channel count, so {1000, -1000} makes a stereo file.
    WriteWav(path, FormatRecord(Pcm(16, int(frame.size()), rate)), data);
    return path;
}

// Pulls one buffer without a driving sound component.
struct TPull {
    // Holds a copy of the bytes the source reported as recorded, which may be fewer than were
    // asked for.
    QByteArray Data;
    bool More = false;
};
TPull Pull(TMMAudioFile& file, int size, TMMLoopRec* loop = nullptr) {
    // At least one byte, so that the header gets a real address even for a size of 0. The buffer
    // ends with this call, so the data has to be copied out before the return.
    std::vector<char> buffer(std::size_t(std::max(size, 1)));
    TMMWaveHdr h;
    h.lpData = buffer.data();
    h.dwBufferLength = std::uint32_t(size);
    if (loop)
        h.LoopRec = *loop;
    TPull p;
    file.BufferLoad(&h, p.More);
    // The source keeps its loop progress in the header's record, and a new header is made for each
    // call. Copying it back lets the next pull go on counting.
    if (loop)
        *loop = h.LoopRec;
    p.Data = QByteArray(buffer.data(), int(h.dwBytesRecorded));
    return p;
}

// audio file > trigger > wave file.
struct TPlayChain : TEventLog {
    // Destruction runs from the sink back to the source, so no component loses its input before it
    // goes itself.
    TMMAudioFile Audio;
    TMMTrigger Trigger;
    TMMWaveFile Sink;
    TPlayChain(const QString& in, const QString& out) {
        Audio.SetFileName(in);
        Trigger.SetInput(&Audio);
        Trigger.SetBufferSize(4096);
        Sink.SetInput(&Trigger);
        Sink.Wave()->FileMustExist = false;
        Sink.Wave()->SetFileName(out);
        Watch(Trigger);
    }
    void Run() {
        Trigger.Start();
        // On a timeout the ASSERT leaves Run without closing the trigger, and the calling test
        // continues.
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, 60000));
        Trigger.Close();
    }
};

// The envelope as (ms, volume) pairs, at a format of bytesPerMs.
std::vector<std::pair<std::int64_t, int>> Points(const TMMFadeList& fades, int bytesPerMs) {
    std::vector<std::pair<std::int64_t, int>> points;
    // Positions are byte offsets. The division drops parts of a millisecond, so two points less
    // than a millisecond apart can show the same time.
    for (int i = 0; i < fades.Count(); ++i)
        points.emplace_back(fades[i].Position / bytesPerMs, fades[i].Volume);
    return points;
}

} // namespace

TEST(AudioFile, PlaysEveryKindOfFileAsTheReferenceDecodes) {
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        QStringList Sox; // how sox makes it from a tone, or empty for MP3
        int Rate, Channels, Bits;
    } cases[] = {
        {"pcm16 stereo", {"-b", "16"}, 44100, 2, 16},
        {"pcm8 mono", {"-b", "8"}, 8000, 1, 8},
        {"pcm16 mono", {"-b", "16"}, 22050, 1, 16},
        {"pcm8 stereo", {"-b", "8"}, 11025, 2, 8},
        {"ms-adpcm", {"-e", "ms-adpcm"}, 22050, 2, 16},
        {"ima-adpcm", {"-e", "ima-adpcm"}, 44100, 1, 16},
        {"mp3", {}, 44100, 2, 16},
        {"mp3 mono 22050", {}, 22050, 1, 16},
    };
    for (const Case& c : cases) {
        const QString tone = dir.filePath("tone.wav"), in = dir.filePath(QString(c.Name).replace(' ', '_') +
                                                                         (c.Sox.isEmpty() ? ".mp3" : ".wav"));
        MakeTone(tone, 1.5, c.Rate, c.Channels, 440);
        QByteArray expected;
        if (c.Sox.isEmpty()) {
            ASSERT_EQ(RunTool("lame", {"--quiet", tone, in}).ExitCode, 0);
            // Without gapless playback mpg123 keeps the encoder's delay and padding, as the source
            // does, so that the sizes can be equal.
            expected = RunTool("mpg123", {"--no-gapless", "-q", "-s", in}).Out;
        } else {
            ASSERT_EQ(RunTool("sox", QStringList{tone} + c.Sox + QStringList{in}).ExitCode, 0);
            // 8-bit files are compared in their own format; 16-bit PCM and both ADPCM kinds are
            // compared as 16-bit samples.
            expected = c.Bits == 8
                           ? SoxRawSamples(in)
                           : RunTool("sox", {in, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"}).Out;
        }
        const QString out = dir.filePath("out.wav");
        TPlayChain chain(in, out);
        EXPECT_EQ(chain.Audio.FileType(), c.Sox.isEmpty() ? ftMpeg : ftWave) << c.Name;
        // A compressed file consists of whole blocks or frames, which can make it longer than the
        // 1,500 ms tone; PCM has to be right to 1 ms.
        EXPECT_NEAR(double(chain.Audio.Length()), 1500,
                    c.Sox.isEmpty()         ? 100
                    : c.Sox.first() == "-b" ? 1
                                            : 60)
            << c.Name;
        chain.Run();
        EXPECT_EQ(chain.Log, (QStringList{"start", "stop", "close"})) << c.Name;
        const TWavData played = ReadWav(out);
        EXPECT_EQ(played.Fmt().wBitsPerSample, c.Bits) << c.Name;
        EXPECT_EQ(played.Fmt().nChannels, c.Channels) << c.Name;
        ASSERT_EQ(played.Data.size(), expected.size()) << c.Name; // no closing silence, nothing lost
        // After the first millisecond's fade-in from silence, and before the last one, where
        // the envelope starts its way down to the point after the end, the samples are equal.
        const int frame = c.Channels * c.Bits / 8;
        const int ms = c.Rate / 1000 + 1;
        // Two milliseconds are left out at either end, with the frames per millisecond rounded up:
        // at 44,100 Hz stereo that is 2 * 45 * 4 = 360 bytes.
        const int from = 2 * ms * frame, to = int(expected.size()) - 2 * ms * frame;
        EXPECT_TRUE(played.Data.mid(from, to - from) == expected.mid(from, to - from)) << c.Name;
        if (c.Sox.isEmpty()) {
            // An independent decoder agrees within a tolerance, once its start (it drops the
            // encoder's delay) is lined up.
            const TToolResult ff = RunTool("ffmpeg", {"-v", "error", "-i", in, "-f", "s16le", "-"});
            ASSERT_EQ(ff.ExitCode, 0);
            const auto ours = Samples16(played.Data), theirs = Samples16(ff.Out);
            double best = -100;
            // The shift moves by whole frames, so left is never compared with right. The best
            // match over 3,000 frames counts, on 8,000 samples taken well after the start.
            for (std::size_t shift = 0; shift < 3000 * std::size_t(c.Channels);
                 shift += std::size_t(c.Channels))
                best = std::max(
                    best, SnrDb(std::vector<std::int16_t>(ours.begin() + 4000 + shift,
                                                          ours.begin() + 12000 + shift),
                                std::vector<std::int16_t>(theirs.begin() + 4000, theirs.begin() + 12000)));
            EXPECT_GT(best, 30) << c.Name;
        }
    }
}

TEST(AudioFile, NamesThatAreNoAudioFile) {
    QTemporaryDir dir;
    const QString text = WriteAll(dir.filePath("notes.txt"), "just some text, not audio\n");
    for (const QString& name : {text, QString("RESOURCE://theme"), QString("pointer://1234")}) {
        TMMAudioFile audio;
        try {
            audio.SetFileName(name);
            // Reached only if no exception came; FAIL then ends the test.
            FAIL() << name.toStdString() << " was taken";
        } catch (const EMMAudioError& e) {
            EXPECT_STREQ(e.what(), "This is not a valid Audiofile");
        }
        // A refused name must leave the object empty, not half set up.
        EXPECT_TRUE(audio.IsEmpty());
        EXPECT_EQ(audio.Length(), 0);
    }
    TMMAudioFile audio;
    // A file that doesn't exist is no error here: the call returns, and the object is empty with
    // length 0. Only content or a name of the wrong kind throws.
    audio.SetFileName(dir.filePath("missing.wav"));
    EXPECT_TRUE(audio.IsEmpty());
    EXPECT_EQ(audio.Length(), 0);
}

TEST(AudioFile, TheEnvelope) {
    QTemporaryDir dir;
    // 2 s at 8,000 Hz, 16-bit mono: 16 bytes a millisecond.
    const QString in = ConstantFile(dir, "two.wav", 8000, {10000}, 2.0);
    // The default volume, at which samples pass unchanged; the maximum of 32,768 doubles them.
    const int F = 16384;
    struct Case {
        const char* Name;
        std::int64_t FadeIn, FadeOut; // -1: no SetFades
        std::int64_t StartPos;
        // The last point lies 10,000 ms after the end at volume 0, like the one before it, so the
        // line between them stays silent. With fades of 500 and 300 ms, the rise ends at 500 + 1
        // and the fall starts at 2000 - 300 = 1700. A fade-in of 3,000 ms is cut to end at 1,999.
        std::vector<std::pair<std::int64_t, int>> Points;
        bool EndsEarly;
    } cases[] = {
        {"the default: full volume 1 ms in, full length",
         -1,
         -1,
         0,
         {{0, 0}, {1, F}, {1999, F}, {1999, 0}, {12000, 0}},
         false},
        {"fades in and out", 500, 300, 0, {{0, 0}, {501, F}, {1700, F}, {2000, 0}, {12000, 0}}, true},
        {"from a start position",
         -1,
         -1,
         800,
         {{0, 0}, {800, 0}, {801, F}, {1999, F}, {1999, 0}, {12000, 0}},
         false},
        {"a fade-in longer than the file",
         3000,
         0,
         0,
         {{0, 0}, {1999, F}, {1999, F}, {1999, 0}, {12000, 0}},
         false},
    };
    for (const Case& c : cases) {
        TMMAudioFile audio;
        audio.SetFileName(in);
        EXPECT_EQ(audio.Length(), 2000);
        if (c.FadeIn >= 0)
            audio.SetFades(c.FadeIn, c.FadeOut, 0);
        // Set before the start, because the envelope is built from this position: it stays at 0 up
        // to 800 ms and is full at 801.
        audio.SetPosition(c.StartPos);
        audio.OpenChain(4096);
        audio.StartChain();
        EXPECT_EQ(Points(audio.Fades(), 16), c.Points) << c.Name;
        // Only a fade-out time above 0 makes the source report an early end.
        EXPECT_EQ(audio.EndsEarly(), c.EndsEarly) << c.Name;
        audio.StopChain();
        audio.CloseChain();
    }
}

TEST(AudioFile, FadeOutFadesToTheEndAndStopRestores) {
    QTemporaryDir dir;
    const QString in = ConstantFile(dir, "twelve.wav", 8000, {10000}, 12.0);
    TMMAudioFile audio;
    audio.SetFileName(in);
    audio.OpenChain(16000); // a second a buffer
    audio.StartChain();
    QByteArray played;
    for (int i = 0; i < 10; ++i)
        played += Pull(audio, 16000).Data;
    EXPECT_EQ(audio.GetPosition(), 10000);
    // Ten of the twelve seconds have been pulled, so only 2,000 ms are left and the 3,000 ms fade
    // is shortened to them.
    audio.FadeOut(3000);
    EXPECT_TRUE(audio.EndsEarly());
    TPull p;
    do {
        p = Pull(audio, 16000);
        played += p.Data;
    } while (p.More);
    ASSERT_EQ(played.size(), 12 * 16000); // it ends where the 2 s fade ends, at the file's end
    const auto s = Samples16(played);
    // Taken at 9 s, before the fade was asked for, so the sample still has its full value.
    EXPECT_EQ(s[9 * 8000], 10000);
    EXPECT_NEAR(s[11 * 8000], 5000, 2); // half way down
    EXPECT_LE(std::abs(s.back()), 2);   // silent at the end
    // Stopping must undo the fade, or the next start would play with the old fade-out. The second
    // start shows the closing point back at 12,000 + 10,000 ms.
    audio.StopChain();
    EXPECT_FALSE(audio.EndsEarly());
    audio.StartChain();
    EXPECT_EQ(Points(audio.Fades(), 16).back(), (std::pair<std::int64_t, int>{22000, 0}));
    EXPECT_FALSE(audio.EndsEarly()); // the saved fade-out start (the end) is back
    audio.StopChain();
    audio.CloseChain();
}

TEST(AudioFile, VolumeAndPanning) {
    QTemporaryDir dir;
    const QString in = ConstantFile(dir, "stereo.wav", 8000, {10000, -12000}, 0.5);
    TMMAudioFile audio;
    // Volume and panning are limited rather than refused: 40,000 becomes 32,768 and -40,000
    // becomes -32,768.
    audio.SetVolume(40000);
    EXPECT_EQ(audio.Volume(), 32768);
    audio.SetPanning(-40000);
    EXPECT_EQ(audio.Panning(), -32768);
    audio.SetFileName(in);
    struct Case {
        // The samples are small enough for the largest volume: -12,000 doubled is -24,000 and
        // still fits 16 bits, so limiting never hides a difference.
        int Volume, Panning;
    } cases[] = {{16384, 0}, {32768, 0}, {8192, 16384}, {16384, 32768}, {16384, -32768}, {20000, -1000}};
    for (const Case& c : cases) {
        audio.SetVolume(c.Volume);
        audio.SetPanning(c.Panning);
        // The previous case has moved the position by its pull, so it goes back to the start
        // first.
        audio.SetPosition(0);
        audio.OpenChain(8000);
        audio.StartChain();
        const QByteArray got = Pull(audio, 8000).Data;
        audio.StopChain();
        audio.CloseChain();
        // The reference: each channel's volume after panning, applied as PCMVolume applies it.
        int left = c.Volume, right = c.Volume;
        // Panning lowers only the opposite channel. Volume 8,192 at panning 16,384 gives left 8192
        // * 16384 / 32768 = 4,096 and keeps right at 8,192; volume 20,000 at -1,000 gives right
        // 19,389.
        if (c.Panning > 0)
            left = int(std::int64_t(c.Volume) * (32768 - c.Panning) / 32768);
        else
            right = int(std::int64_t(32768 + c.Panning) * c.Volume / 32768);
        std::int16_t frame[2] = {10000, -12000};
        const TWaveFormatEx f = Pcm(16, 2, 8000);
        PCMVolume(&f, frame, 4, left, right);
        const auto s = Samples16(got);
        ASSERT_EQ(s.size(), 4000u);
        // Element 100 is the left sample of frame 50, a little over 6 ms in and so past the
        // fade-in of 1 ms.
        EXPECT_EQ(s[100], frame[0]) << c.Volume << " " << c.Panning;
        EXPECT_EQ(s[101], frame[1]) << c.Volume << " " << c.Panning;
    }
}

TEST(AudioFile, TheEndSequence) {
    QTemporaryDir dir;
    const QString in16 = ConstantFile(dir, "short.wav", 8000, {1000}, 0.1);
    const QString in8 = dir.filePath("short8.wav");
    ASSERT_EQ(RunTool("sox", {in16, "-b", "8", in8}).ExitCode, 0);
    struct Case {
        QString File;
        int Size;
        // The one buffer that follows the data: 4 bytes of silence, or fewer if the buffer is
        // smaller. Silence is 0 in 16 bits but 0x80 in 8 bits.
        QByteArray Closing;
    } cases[] = {{in16, 1000, QByteArray(4, '\0')},
                 {in8, 1000, QByteArray(4, '\x80')},
                 {in8, 1, QByteArray(1, '\x80')}};
    for (const Case& c : cases) {
        TMMAudioFile audio;
        audio.SetFileName(c.File);
        audio.OpenChain(c.Size);
        audio.StartChain();
        TPull p;
        int bytes = 0;
        do {
            p = Pull(audio, c.Size);
            bytes += p.Data.size();
            // An empty buffer while more is promised would keep this loop running forever.
            ASSERT_GT(p.Data.size(), 0);
        } while (p.More);
        // 0.1 s at 8,000 Hz is 800 frames: 1,600 bytes in 16 bits, 800 in 8 bits.
        EXPECT_EQ(bytes, c.File == in16 ? 1600 : 800);
        EXPECT_EQ(Pull(audio, c.Size).Data, c.Closing);
        EXPECT_EQ(Pull(audio, c.Size).Data, QByteArray());
        audio.StopChain();
        audio.CloseChain();
    }
}

TEST(AudioFile, LoopsAndPositions) {
    QTemporaryDir dir;
    const QString in = ConstantFile(dir, "loop.wav", 8000, {1000}, 0.5);
    TMMAudioFile audio;
    audio.SetFileName(in);
    audio.OpenChain(3000);
    audio.StartChain();
    TMMLoopRec loop{1, 2, 2, 0};
    int bytes = 0;
    TPull p;
    do {
        // The same record goes into each pull, so its count survives between buffers. A pass is
        // 8,000 bytes, which 3,000 doesn't divide, so the file's end falls inside a buffer.
        p = Pull(audio, 3000, &loop);
        bytes += p.Data.size();
    } while (p.More);
    EXPECT_EQ(bytes, 3 * 8000); // the count says two more plays
    audio.StopChain();

    // Positions outside the file are limited to its ends, here 500 ms and 0.
    audio.SetPosition(99999);
    EXPECT_EQ(audio.GetPosition(), 500);
    audio.SetPosition(-5);
    EXPECT_EQ(audio.GetPosition(), 0);
    audio.StartChain();
    Pull(audio, 3000);
    audio.SetPosition(250); // while started: the envelope starts again from silence there
    EXPECT_EQ(audio.GetPosition(), 250);
    EXPECT_EQ(Points(audio.Fades(), 16)[1], (std::pair<std::int64_t, int>{250, 0}));
    // Sample 1000 lies 125 ms after the new position, past the fade-in, and so has full value
    // again.
    EXPECT_EQ(Samples16(Pull(audio, 4000).Data)[1000], 1000);
    audio.StopChain();
    audio.CloseChain();
}

TEST(AudioFile, TheGuiMovesItWhileTheTriggerPulls) {
    QTemporaryDir dir;
    const QString in = ConstantFile(dir, "long.wav", 44100, {1000, -1000}, 3.0);
    TMMAudioFile audio;
    audio.SetFileName(in);
    TMMTrigger trigger;
    trigger.SetInput(&audio);
    trigger.SetBufferSize(4096);
    // Atomic, because the trigger's callback and this loop can run in different threads.
    std::atomic<int> torn{0}, buffers{0};
    trigger.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr h) {
        ++buffers;
        // A stereo 16-bit frame has 4 bytes; a size that is no multiple of it means a move split a
        // frame.
        torn += h->dwBytesRecorded % 4 != 0;
    };
    TEventLog log;
    log.Watch(trigger);
    trigger.Start();
    for (int i = 0; i < 300 && !log.Stopped(); ++i) {
        audio.SetPosition((i * 37) % 3000);
        audio.SetVolume((i * 999) % 32768);
        audio.SetPanning((i * 777) % 65536 - 32768);
        if (i % 50 == 49)
            audio.FadeOut(200);
        // Waits for about one buffer per round, so that the changes are spread over the playback
        // instead of all coming before it. The limit of 1 s keeps a stalled trigger from blocking
        // the test.
        WaitUntil([&] { return buffers > i || log.Stopped(); }, 1000);
    }
    ASSERT_TRUE(WaitUntil([&] { return log.Stopped(); }, 60000));
    trigger.Close();
    EXPECT_EQ(torn, 0);
    // Without this the check for torn buffers would also pass if none had come.
    EXPECT_GT(buffers, 0);
}

TEST(FadeList, LongPositionsAndDeepFades) {
    TMMFadeList list;
    EXPECT_EQ(list.FindIndex(0), -1);
    // Points four hours into CD audio, past what 32 bits hold.
    const std::int64_t fourHours = 4LL * 3600 * 176400;
    // Added out of order on purpose: the lookups below need the points in ascending position,
    // which Sort provides.
    list.Add({fourHours + 1000, 16384, 16384, 16384, 0});
    list.Add({0, 0, 0, 0, 0});
    list.Add({fourHours, 0, 0, 0, 0});
    list.Sort();
    EXPECT_EQ(list[0].Position, 0);
    EXPECT_EQ(list[2].Position, fourHours + 1000);
    // The index is that of the first point beyond the position: a position equal to point 1 gives
    // 2, and one past the last point gives the count, 3.
    EXPECT_EQ(list.FindIndex(fourHours), 2);
    EXPECT_EQ(list.FindIndex(fourHours + 5000), 3);
    EXPECT_EQ(list.VolumeAt(fourHours + 500), 8192);
    // A full-scale fade read a long way in: the product passes 32 bits.
    TMMFadeList fade;
    fade.Add({0, 32768, 32768, 32768, 0});
    fade.Add({10000000, 0, 0, 0, 0});
    // 32768 * 7654321 is about 250 billion; divided by 10,000,000 it gives 25,081, so the volume
    // is 7,687.
    EXPECT_EQ(fade.VolumeAt(7654321), 32768 - int(32768LL * 7654321 / 10000000));
    EXPECT_EQ(fade.VolumeAt(20000000), -32768); // the line continues past the last point
}
