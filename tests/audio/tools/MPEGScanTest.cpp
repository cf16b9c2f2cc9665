/*
 * Drives the TMP3S window through its scan and decode buttons and checks the byte figures it shows
 * against independent counts. A TScanMaster hands the window its selected path; the scan predicts
 * the decoded size from channels, frames and samples per frame, and the decode must then deliver
 * that many bytes, as mpg123 does. Two tests call the window's progress and trigger handlers
 * directly, without a file, to check gauge, timer, buttons and time text. After a scan or decode
 * the gauge is back at 0, the timer is stopped and the three buttons are enabled.
 */
#include "audio/chain/MMTrigger.h"
#include "audio/mpeg/MMMPEG.h"
#include "audio/tools/MPEGSCANER.h"
#include "audio/tools/MasterLink.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/MpegFrames.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TScanMaster : TMasterLink {
    QString Selected;
    QString SelectedItemPath() const override { return Selected; }
};

// The audio frames mp3val counts, less a "Xing"/"Info" header frame, which is not audio.
int Mp3valFrames(const QString& path) {
    const QString out = QString::fromUtf8(RunTool("mp3val", {path}).Out);
    const QRegularExpressionMatch m = QRegularExpression("(\\d+) MPEG frames").match(out);
    // EXPECT does not leave the function, so without a match captured(1) is empty and the result
    // is 0 or -1.
    EXPECT_TRUE(m.hasMatch()) << out.toStdString();
    // Only the start is searched, since the tag sits in the first frame; the same letters further
    // on in the audio data must not take a frame off.
    const QByteArray bytes = ReadAll(path).left(2000);
    return m.captured(1).toInt() - (bytes.contains("Xing") || bytes.contains("Info") ? 1 : 0);
}

// The size of mpg123's own decode at the file's rate.
qsizetype Mpg123Bytes(const QString& path) {
    // --no-gapless keeps the encoder's delay and padding samples, so the size covers whole frames
    // and can equal the scan's product.
    return RunTool("mpg123", {"-q", "--no-gapless", "-s", path}).Out.size();
}

bool ButtonsEnabled(TMP3S& w) {
    return w.btnScan->isEnabled() && w.btnDecode->isEnabled() && w.btnFile->isEnabled();
}

// Presses "Process>>" and waits for the decode to end.
void Process(TMP3S& w) {
    Click(&w, "KamButton1");
    // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(WaitUntil([&] { return !w.Trigger->Opened(); }, 60000));
}

} // namespace

TEST(MPEGScan, ScansAndDecodesEveryLayerToItsDecodedSize) {
    TScriptedDialogs boxes;
    QTemporaryDir dir;
    struct TCase {
        QString Path;
        int Channels;
        int SamplesPerFrame;
        int Frames; // -1: count with mp3val
    };
    // Layer III cases leave the frame count to mp3val; the synthesised files carry the count they
    // were made with.
    std::vector<TCase> cases;
    for (const TMp3Fixture& f : Mp3Fixtures())
        cases.push_back({f.Path, f.Channels, f.SamplesPerFrame, -1});
    const QString vbr = dir.filePath("vbr.mp3");
    MakeMp3(vbr, 2, 44100, 2, {"-V", "4"});
    cases.push_back({vbr, 2, 1152, -1});
    // Layer I, MPEG-1 Layer II and MPEG-2 Layer II, from the frame synthesiser.
    cases.push_back({WriteAll(dir.filePath("l1.mp1"), SilentFrames(0xFF, 0xC0, 0x00, 300)), 2, 384, 300});
    cases.push_back({WriteAll(dir.filePath("l2.mp2"), SilentFrames(0xFD, 0x84, 0xC0, 200)), 1, 1152, 200});
    cases.push_back({WriteAll(dir.filePath("lsf.mp2"), SilentFrames(0xF5, 0x50, 0x00, 100)), 2, 1152, 100});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        // The master is declared before the window that holds its pointer, so it is destroyed
        // after it, and the path is set before the window is built.
        TScanMaster master;
        master.Selected = c.Path;
        TMP3S w(&master);
        w.show();
        EXPECT_EQ(w.label6->text(), "File Name: " + w.MPEGFile->FileName());
        EXPECT_TRUE(w.label6->text().endsWith(c.Path));

        Click(&w, "btnScan");
        const int frames = c.Frames >= 0 ? c.Frames : Mp3valFrames(c.Path);
        // The trailing 2 is the bytes of a 16-bit sample. For l1.mp1 this gives 2 * 300 * 384 * 2
        // = 460800 bytes, and a ninth of that, 51200, is due in Label5.
        const std::int64_t scanned = std::int64_t(c.Channels) * frames * c.SamplesPerFrame * 2;
        EXPECT_EQ(w.Scanned(), scanned);
        EXPECT_EQ(w.lblScan->text(), QString::number(scanned));
        EXPECT_EQ(w.Label5->text(), QString::number(scanned / 9));
        EXPECT_EQ(w.Gauge->value(), 0);
        EXPECT_FALSE(w.Timer->isActive());
        EXPECT_TRUE(ButtonsEnabled(w));

        Process(w);
        EXPECT_EQ(w.Decoded(), scanned);
        // The line above compares the decode with the predicted size; this one compares it with a
        // real decode, so an error shared by scan and decoder still shows.
        EXPECT_EQ(w.Decoded(), Mpg123Bytes(c.Path));
        EXPECT_EQ(w.lblDecoded->text(), QString::number(scanned));
        EXPECT_EQ(w.Label5->text(), QString::number(scanned / 9));
        EXPECT_EQ(w.Gauge->value(), 0);
        EXPECT_FALSE(w.Timer->isActive());
        EXPECT_TRUE(ButtonsEnabled(w));
        EXPECT_NE(w.lblTime->text(), "0");
    }
    // No case may have raised a dialog.
    EXPECT_EQ(boxes.Texts(), QStringList());
}

TEST(MPEGScan, TheScanFiguresOfAThreeMinuteStereoFile) {
    // 6,891 frames of MPEG-1 stereo; "Digital Clean" is a ninth of the bytes.
    EXPECT_EQ(DecodedBytes(2, 6891, v1, 3), 31753728);
    // 2 channels * 6891 frames * 1152 samples * 2 bytes = 31753728, and a ninth is exactly
    // 3528192. Layer II also has 1152 samples per frame, hence the same size in the next line.
    EXPECT_EQ(DecodedBytes(2, 6891, v1, 3) / 9, 3528192);
    EXPECT_EQ(DecodedBytes(2, 6891, v1, 2), 31753728);
    // The other layers and versions by their own samples per frame.
    EXPECT_EQ(DecodedBytes(2, 100, v1, 1), 2 * 100 * 384 * 2);
    // Layer III halves its frame to 576 samples in the LSF version, while Layer II keeps 1152.
    EXPECT_EQ(DecodedBytes(1, 100, v2LSF, 3), 100 * 576 * 2);
    EXPECT_EQ(DecodedBytes(2, 100, v2LSF, 2), 2 * 100 * 1152 * 2);
}

TEST(MPEGScan, TheProgressCallbackEndsTheScanAtAHundred) {
    TScanMaster master;
    TMP3S w(&master);
    // Sets by hand the state of a running scan, so that the callback can be tested without a file.
    w.Timer->start();
    for (QPushButton* b : {w.btnScan, w.btnDecode, w.btnFile})
        b->setEnabled(false);
    w.ScanProgress(40);
    EXPECT_EQ(w.Gauge->value(), 40);
    EXPECT_TRUE(w.Timer->isActive());
    EXPECT_FALSE(w.btnScan->isEnabled());
    // Reaching 100 ends the scan: the gauge drops to 0 instead of staying full, the timer stops
    // and the buttons come back.
    w.ScanProgress(100);
    EXPECT_EQ(w.Gauge->value(), 0);
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_TRUE(ButtonsEnabled(w));
}

TEST(MPEGScan, TheTimeOfADecodeAsTheMultimediaTimeText) {
    TFakeSleeper clock;
    TScanMaster master;
    TMP3S w(&master);
    // Larger units appear only when needed. 90061001 ms is 86400000 + 3600000 + 60000 + 1001, so
    // one day, one hour, one minute and 1.001 seconds.
    const std::pair<unsigned, const char*> cases[] = {
        {0, "0:00.000"},          {4250, "0:04.250"},           {61001, "1:01.001"},
        {3723004, "1:02:03.004"}, {90061001, "1:01:01:01.001"},
    };
    for (auto [elapsed, text] : cases) {
        w.TriggerStart();
        // Moves the fake clock on between start and stop, so even the case of more than a day
        // takes no real time.
        clock.Sleep(elapsed);
        w.TriggerStop();
        EXPECT_EQ(w.lblTime->text(), text) << elapsed;
        EXPECT_TRUE(ButtonsEnabled(w));
        EXPECT_FALSE(w.Timer->isActive());
    }
}

TEST(MPEGScan, AFileThatIsNoMpegAudioLeavesTheGaugeAtZero) {
    QTemporaryDir dir;
    TScriptedDialogs boxes;
    // Queued before the window exists, because the refusal comes before any button is pressed.
    boxes.Answer(1); // the decoder's refusal of the file
    TScanMaster master;
    // Plain ASCII holds no 0xFF byte, so no frame sync can be found by chance.
    master.Selected = WriteAll(dir.filePath("notes.mp3"), QByteArray("hello world\n").repeated(2000));
    TMP3S w(&master);
    w.show();
    EXPECT_EQ(boxes.Texts().size(), 1);

    Click(&w, "btnScan");
    EXPECT_EQ(w.lblScan->text(), "0");
    EXPECT_EQ(w.Gauge->value(), 0);
    EXPECT_TRUE(ButtonsEnabled(w));
    EXPECT_FALSE(w.Timer->isActive());

    // The decode ends at once; the timer's refresh while it runs divides by no frame count.
    int gauge = -1;
    // Starting from 55 proves that the refresh itself wrote the 0, and the -1 above shows up if
    // OnStart never ran.
    w.Gauge->setValue(55);
    // Assigning OnStart replaces the handler there, so the window's own TriggerStart is called
    // first.
    w.Trigger->OnStart = [&](QObject*) {
        w.TriggerStart();
        w.TimerTimer();
        gauge = w.Gauge->value();
    };
    Process(w);
    EXPECT_EQ(gauge, 0);
    EXPECT_EQ(w.Decoded(), 0);
    EXPECT_EQ(w.lblDecoded->text(), "0");
    EXPECT_EQ(w.Gauge->value(), 0);
    EXPECT_TRUE(ButtonsEnabled(w));
}

TEST(MPEGScan, FileChoosesAnotherFileAndTheGaugeFollowsTheDecode) {
    TScriptedDialogs boxes;
    TScanMaster master;
    master.Selected = Mp3Fixtures().front().Path;
    TMP3S w(&master);
    w.show();
    Click(&w, "btnScan");
    // The figure must be non-zero here, or the check that choosing a file clears it would prove
    // nothing.
    ASSERT_NE(w.lblScan->text(), "0");

    // "File..." takes the chosen file and clears the figures.
    const TMp3Fixture& other = Mp3Fixtures().back();
    boxes.AnswerFile(other.Path);
    Click(&w, "btnFile");
    EXPECT_EQ(boxes.Shown().back().Filter, "MP3 Files (*.mp3)|*.mp3");
    EXPECT_EQ(w.MPEGFile->FileName(), other.Path);
    EXPECT_EQ(w.lblScan->text(), "0");
    EXPECT_EQ(w.lblDecoded->text(), "0");

    // While the decode runs, the timer shows the bytes so far and the position in frames.
    std::vector<int> gauge;
    std::vector<qsizetype> shown;
    // Calling TimerTimer after each buffer gives one reading per buffer, independent of how fast
    // the real timer ticks.
    w.Trigger->OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr h) {
        w.TriggerBufferReady(h);
        w.TimerTimer();
        gauge.push_back(w.Gauge->value());
        shown.push_back(w.lblDecoded->text().toLongLong());
    };
    Process(w);
    // Guards the back() calls below, and a single reading would count as sorted whatever it was.
    ASSERT_GE(gauge.size(), 2u);
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    // The last reading is taken before the end of the decode resets the gauge, so it must be well
    // advanced.
    EXPECT_GT(gauge.back(), 50);
    EXPECT_LE(gauge.back(), 100);
    EXPECT_EQ(shown.back(), w.Decoded());
    EXPECT_EQ(w.Decoded(), Mpg123Bytes(other.Path));
}
