/*
 * Runs wave file components as the source and sink of a trigger's pump and compares the copied
 * samples with what sox reads. TCopyChain links the three and collects their events in one log, so
 * the order of opening, stopping and closing can be checked across components. Other tests call
 * BufferLoad or ReadData directly to look at looping, silence and cut files. The rest cover the
 * file name and size rules of TMMWave, appending to an existing file, and the ordered segments of
 * TMMCutList.
 */
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMPCMSup.h"
#include "audio/wave/MMWave.h"
#include "support/EventLog.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// source (a WAV file) > trigger > sink (a new WAV file), with the events in a log.
struct TCopyChain : TEventLog {
    // Members are destroyed in reverse order, so the sink goes before the trigger it takes input
    // from, and the trigger before the source.
    TMMWaveFile Source;
    TMMTrigger Trigger;
    TMMWaveFile Sink;

    TCopyChain(const QString& from, const QString& to, int bufferSize = 4096) {
        Source.Wave()->SetFileName(from);
        Trigger.SetInput(&Source);
        Sink.SetInput(&Trigger);
        // Must come before the name is set, because naming a missing file is an error while
        // FileMustExist is true.
        Sink.Wave()->FileMustExist = false;
        Sink.Wave()->SetFileName(to);
        Trigger.SetBufferSize(bufferSize);
        Watch(Trigger);
        Sink.OnOpen = Note("sink open");
        Sink.OnClose = Note("sink close");
    }
    // Runs the pump to its end and closes the chain.
    void Run() {
        Trigger.Start();
        // The pump runs on after Start returns, so its end has to be awaited. ASSERT_TRUE needs a
        // void function and, on a timeout, leaves before the Close.
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
        Trigger.Close();
    }
};

} // namespace

TEST(WaveFile, PumpsAFileIntoAnotherSampleForSample) {
    QTemporaryDir dir;
    struct Case {
        int Rate, Channels, Bits, BufferSize;
    } cases[] = {{44100, 2, 16, 4096}, {8000, 1, 8, 1001}, {22050, 1, 16, 3}};
    // A buffer of 3 bytes splits the 2-byte samples of the last case, and 1,001 is an odd size
    // too; the copy must be exact all the same.
    for (const Case& c : cases) {
        const QString in = dir.filePath(QString("in%1.wav").arg(c.Bits)), out = dir.filePath("out.wav");
        ASSERT_EQ(RunTool("sox", {"-n", "-r", QString::number(c.Rate), "-c", QString::number(c.Channels),
                                  "-b", QString::number(c.Bits), in, "synth", "0.7", "sine", "440"})
                      .ExitCode,
                  0);
        TCopyChain chain(in, out, c.BufferSize);
        chain.Run();
        // The sink closes after the pump has stopped but before the trigger reports its own close.
        EXPECT_EQ(chain.Log, (QStringList{"sink open", "start", "stop", "sink close", "close"}));
        EXPECT_TRUE(chain.AllInGui);
        EXPECT_EQ(SoxRawSamples(out), SoxRawSamples(in)) << c.Bits << " bits, buffer " << c.BufferSize;
        EXPECT_EQ(SoxInfo("-s", out), SoxInfo("-s", in));
        EXPECT_EQ(chain.Sink.StopReason(), wsrNone);
        EXPECT_EQ(chain.Sink.FinishResult(), 0);
    }
}

TEST(WaveFile, ASinkFedNothingLeavesAValidFile) {
    QTemporaryDir dir;
    struct Case {
        int Bits, Channels;
        // The data a sink leaves when nothing arrives: 4 bytes of silence, 0x80 for 8-bit samples
        // and 0 for 16-bit ones.
        QByteArray Data;
    } cases[] = {{16, 2, QByteArray(4, '\0')}, {8, 1, QByteArray(4, '\x80')}, {16, 1, QByteArray(4, '\0')}};
    for (const Case& c : cases) {
        const QString out = dir.filePath("empty.wav");
        TWaveFormatEx f{};
        BuildPCMWaveFormat(&f, c.Bits, c.Channels, 8000);
        // An Input with a format that delivers nothing.
        struct TFeeder : TMMDSPComponent {
            bool PublishesOutput() const override { return true; }
        } source;
        source.SetPWaveFormat(&f);
        TMMWaveFile sink;
        sink.SetInput(&source);
        sink.Wave()->FileMustExist = false;
        sink.Wave()->SetFileName(out);
        sink.Open();
        sink.Start();
        sink.Close();
        const QByteArray file = ReadAll(out);
        EXPECT_EQ(file.mid(46, 4), c.Data);
        EXPECT_EQ(file.mid(50, 4), "fact");
        // Four bytes are one frame of 16-bit stereo, four of 8-bit mono and two of 16-bit mono.
        EXPECT_EQ(SoxInfo("-s", out), QString::number(4 / (c.Bits / 8 * c.Channels)));
    }
}

TEST(WaveFile, AFullDiskStopFinishesTheFileAndIsReported) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.wav"), out = dir.filePath("out.wav");
    MakeTone(in, 2.0);
    std::atomic<std::int64_t> written{0};
    // The medium fills up once about half a second has been written.
    TMMCustomWaveFile::SetFreeSpaceSource([&](const QString& path) -> std::int64_t {
        // Free space is made to depend on the size of the output: 88,200 bytes are half a second
        // of 16-bit stereo at 44,100 Hz, and from there on only 20,000 bytes are reported free.
        const std::int64_t size = QFileInfo(path).size();
        written = size;
        return size < 88200 ? 1000000 : 20000;
    });
    {
        TCopyChain chain(in, out);
        // The handler stops the pump from inside the sink's close, in the pump's own call.
        chain.Sink.OnClose = [&, note = chain.Note("sink close")](QObject* sender) {
            note(sender);
            chain.Trigger.Stop();
        };
        chain.Trigger.Start();
        ASSERT_TRUE(WaitUntil([&] { return chain.Log.contains("stop"); }));
        // Here the sink closes before the stop, the reverse of a normal run, and no "close"
        // appears because the trigger is closed only further down.
        EXPECT_EQ(chain.Log, (QStringList{"sink open", "start", "sink close", "stop"}));
        EXPECT_TRUE(chain.AllInGui);
        EXPECT_EQ(chain.Sink.StopReason(), wsrDiskFull);
        // Stopping for lack of space is an orderly end: the reason is reported, yet the file
        // itself finishes without an error.
        EXPECT_EQ(chain.Sink.FinishResult(), 0);
        chain.Trigger.Close();
    }
    TMMCustomWaveFile::SetFreeSpaceSource(nullptr);
    const int samples = SoxInfo("-s", out).toInt();
    // The lower bound is 11,025 frames, half of what fits in 88,200 bytes; the upper one is the
    // whole two-second tone.
    EXPECT_GT(samples, 88200 / 4 / 2);
    EXPECT_LT(samples, 2 * 44100);
    EXPECT_EQ(SoxRawSamples(out), SoxRawSamples(in).left(samples * 4)); // what was written, whole
}

TEST(WaveFile, LoopRecordPlaysTheFileAgain) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.wav");
    MakeTone(in, 0.1, 8000, 1);
    struct Case {
        // LoopCount and Remaining count repeats, so 2 means three plays, after which the counter
        // stands at -1. A LoopCount of 0 loops for ever.
        int LoopCount, Remaining, Plays, FinalCounter;
    } cases[] = {{2, 2, 3, -1}, {1, 1, 2, -1}, {0, 0, 5, 0}};
    for (const Case& c : cases) {
        TMMWaveFile source;
        source.Wave()->SetFileName(in);
        int loops = 0;
        source.OnLooping = [&](QObject*) { ++loops; };
        source.Open();
        source.Start();
        std::vector<char> buffer(333);
        TMMWaveHdr h;
        h.lpData = buffer.data();
        h.dwBufferLength = 333;
        h.LoopRec.dwLoop = 1;
        h.LoopRec.dwLoopCnt = c.LoopCount;
        h.LoopRec.dwLooping = c.Remaining;
        std::int64_t total = 0;
        // The cap of five plays ends the endless case. One play is 1,600 bytes, 0.1 s of 16-bit
        // mono at 8,000 Hz.
        for (bool more = true; more && total < 5 * 1600;) {
            more = false;
            h.dwBytesRecorded = 0;
            source.BufferLoad(&h, more);
            total += h.dwBytesRecorded;
        }
        // The total is exact because a buffer is not filled across the loop point: each play gives
        // four buffers of 333 bytes and one of 268.
        EXPECT_EQ(total, std::min(c.Plays, 5) * 1600) << c.LoopCount;
        EXPECT_EQ(loops, c.LoopCount == 0 ? 5 : c.Plays - 1) << c.LoopCount; // endless: every end loops
        if (c.LoopCount > 0) {
            EXPECT_EQ(h.LoopRec.dwLooping, c.FinalCounter);
        }
        EXPECT_EQ(h.LoopRec.dwLoopTmpCnt, -1);
        source.Close();
    }
}

TEST(WaveFile, SourcesDeliverSilenceWhenIdleAndOnceForACutFile) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in8.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "8", in, "synth", "0.5", "sine", "440"})
                  .ExitCode,
              0);
    TMMWaveFile source;
    source.Wave()->SetFileName(in);
    source.Open();
    // The 'x' filler shows which bytes a call really wrote.
    std::vector<char> buffer(100, 'x');
    TMMWaveHdr h;
    h.lpData = buffer.data();
    h.dwBufferLength = 100;
    bool more = false;
    source.BufferLoad(&h, more); // not started: silence of its format
    EXPECT_TRUE(more);
    EXPECT_EQ(h.dwBytesRecorded, 100u);
    EXPECT_EQ(buffer, std::vector<char>(100, char(0x80)));
    source.Start();
    source.Enabled = false;
    // Cleared again so that a true afterwards can only come from this call; a disabled source
    // keeps the chain supplied just like one not started.
    more = false;
    source.BufferLoad(&h, more);
    EXPECT_TRUE(more);
    source.Enabled = true;

    source.Close();

    // The file is cut short after it was read: the play list still promises its samples.
    QFile::resize(in, 44 + 1000); // sox writes a 44-byte header
    source.Open();
    source.Start();
    QByteArray got;
    std::int64_t n, last = 0;
    // The 1,000 bytes left come as 15 reads of 64 and one of 40. One more read gives 4 bytes of
    // silence, and then -1 ends the loop.
    while ((n = source.Wave()->ReadData(buffer.data(), 64)) >= 0) {
        got += QByteArray(buffer.data(), n);
        last = n;
    }
    EXPECT_EQ(got.size(), 1000 + 4);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(got.right(4), QByteArray(4, char(0x80))); // silence of an 8-bit format
    EXPECT_EQ(source.Wave()->ReadData(buffer.data(), 64), -1);
    // The position ends at the length the play list promised, not where the shortened file
    // stopped.
    EXPECT_EQ(source.Wave()->GetPosition(), source.Wave()->PlayLength());
    source.Close();

    // A closing buffer shorter than 4 bytes is filled only as far as it reaches.
    source.Open();
    source.Start();
    std::fill(buffer.begin(), buffer.end(), 'x');
    std::int64_t total = 0;
    while ((n = source.Wave()->ReadData(buffer.data(), 1)) >= 0) {
        total += n;
        last = n;
    }
    // With 1-byte reads the closing silence is a single byte, and the 'x' next to it must survive.
    EXPECT_EQ(total, 1000 + 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(buffer[0], char(0x80));
    EXPECT_EQ(buffer[1], 'x');
    source.Close();
}

TEST(WaveFile, FileNamesAndProperties) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav"), text = dir.filePath("a.txt"),
                  missing = dir.filePath("none.wav");
    MakeTone(wav, 0.1, 22050, 1);
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a wave file at all, not at all");
    t.close();

    TMMWave w;
    EXPECT_EQ(w.SampleRate(), 11025);
    EXPECT_EQ(w.FormatString(), "Unknown");
    EXPECT_EQ(w.GetPosition(), -1);
    w.SetIOBufferSize(1000);
    // A size of 1,000 is raised to 8,192.
    EXPECT_EQ(w.IOBufferSize(), 8192);

    // Turns the outcome into text: the message of the exception, or an empty string when the name
    // was accepted.
    auto message = [&](const QString& name) -> QString {
        try {
            w.SetFileName(name);
        } catch (const EMMWaveError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message(text), "Invalid wave file...");       // the current name is empty
    EXPECT_EQ(message(missing), "Error reading wave file"); // missing, and it must exist
    EXPECT_EQ(message(wav), "");
    EXPECT_EQ(w.SampleRate(), 22050);
    EXPECT_EQ(w.FormatString(), "PCM");
    EXPECT_EQ(w.Mode(), mMono);
    // DataSize is given in the current time format: 0.1 s at 22,050 Hz is 2,205 samples, 100 ms or
    // 4,410 bytes.
    EXPECT_EQ(w.DataSize(), 2205);
    w.SetTimeFormat(tfMillisecond);
    EXPECT_EQ(w.DataSize(), 100);
    w.SetTimeFormat(tfByte);
    EXPECT_EQ(w.DataSize(), 4410);
    EXPECT_EQ(message(text), "Error reading wave file"); // the current name is a valid WAVE file
    // A refused name leaves the current one in place.
    EXPECT_EQ(w.FileName(), wav);

    // The same name again re-reads the file when its size changed.
    int changes = 0;
    w.AddObserver(&changes, [&] { ++changes; });
    w.SetFileName(wav);
    // Same name and same size: nothing is read again and observers hear nothing.
    EXPECT_EQ(changes, 0);
    MakeTone(wav, 0.2, 22050, 1);
    w.SetFileName(wav);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(w.DataSize(), 8820);

    w.FileMustExist = false;
    EXPECT_EQ(message(missing), "");
    EXPECT_EQ(w.FileName(), missing);
    EXPECT_FALSE(w.IOCB());
    w.SetFileName("");
    EXPECT_EQ(w.FileName(), "");
    // The three changes are the re-read file, the missing name and the empty name.
    EXPECT_EQ(changes, 3);
}

TEST(WaveFile, AppendingWhenNotOverwriting) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav"), b = dir.filePath("b.wav"), out = dir.filePath("out.wav");
    MakeTone(a, 0.3);
    // The second tone has another pitch, so the joined samples can't pass by repeating the first.
    MakeTone(b, 0.2, 44100, 2, 880);
    {
        TCopyChain chain(a, out);
        chain.Run();
    }
    {
        TCopyChain chain(b, out);
        // The first chain has gone out of scope by now, so its file is finished and can be
        // extended.
        chain.Sink.OverwriteExisting = false;
        chain.Run();
        EXPECT_EQ(chain.Sink.FinishResult(), 0);
    }
    EXPECT_EQ(SoxRawSamples(out), SoxRawSamples(a) + SoxRawSamples(b));
    EXPECT_EQ(SoxInfo("-s", out), QString::number(13230 + 8820));
    // A file of another format is not appended to.
    const QString mono = dir.filePath("mono.wav");
    MakeTone(mono, 0.1, 8000, 1);
    TCopyChain chain(mono, out);
    chain.Sink.OverwriteExisting = false;
    try {
        // The formats are compared when the chain starts, so the error comes out of Start, and the
        // existing file keeps all its samples.
        chain.Trigger.Start();
        ADD_FAILURE() << "no error";
    } catch (const EMMWaveError& e) {
        EXPECT_STREQ(e.what(), "Unable to open wave file");
    }
    EXPECT_EQ(SoxRawSamples(out).size(), (13230 + 8820) * 4);
}

TEST(WaveFile, CutList) {
    TMMCutList list;
    EXPECT_EQ(list.FindIndex(5), -1);
    auto seg = [](std::int64_t start, std::int64_t length) {
        TMMCutSegment s;
        s.StartSample = start;
        s.LengthSamples = length;
        return s;
    };
    // Segments are inserted out of order and kept sorted by start.
    EXPECT_TRUE(list.Insert(seg(100, 50)));
    EXPECT_TRUE(list.Insert(seg(10, 20)));
    EXPECT_TRUE(list.Insert(seg(300, 10)));
    EXPECT_FALSE(list.Insert(seg(120, 5))); // inside the segment at 100
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].StartSample, 10);
    EXPECT_EQ(list[2].StartSample, 300);
    struct Case {
        std::int64_t Sample;
        int Find, Index;
    } cases[] = {{0, 0, -1}, {10, 1, 0}, {29, 1, 0}, {30, 1, -1}, {149, 2, 1}, {300, 3, 2}, {999, 3, -1}};
    // FindIndex gives how many segments start at or before the sample, and IndexOf the segment
    // that holds it, or -1. The end is exclusive: the segment of 20 samples at 10 holds 29 but not
    // 30.
    for (const Case& c : cases) {
        EXPECT_EQ(list.FindIndex(c.Sample), c.Find) << c.Sample;
        EXPECT_EQ(list.IndexOf(c.Sample), c.Index) << c.Sample;
    }
    try {
        (void)list[3];
        ADD_FAILURE() << "no error";
    } catch (const EMMListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
}
