// Save as MP3: the recording encoded into the file the user chooses, with the encoder
// settings of the "Setting" group, checked in the MP3s by independent readers.
#include "RecordingRig.h"

#include "audio/lame/LameCoder.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace {
const QString EngineWaiting = "Engine Waiting.....";

// What ffprobe says of the MP3's audio stream.
QJsonObject Probe(const QString& mp3) {
    const TToolResult r =
        RunTool("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", mp3});
    const QJsonObject all = QJsonDocument::fromJson(r.Out).object();
    QJsonObject stream = all["streams"].toArray().first().toObject();
    stream["format_duration"] = all["format"].toObject()["duration"];
    return stream;
}

// The MP3 decoded by mpg123 into a WAV beside it.
QString Decoded(const QString& mp3) {
    const QString wav = mp3 + ".wav";
    EXPECT_EQ(RunTool("mpg123", {"-q", "-w", wav, mp3}).ExitCode, 0);
    return wav;
}

// mp3info's reading of a frame header's flags.
QString HeaderFlags(const QString& mp3) {
    return QString::fromUtf8(RunTool("mp3info", {"-p", "crc %E copyright %C original %O", mp3}).Out);
}

// A recording left by an earlier run: a 1 kHz tone.
void PutRecording(const TRecordingRig& rig, double seconds = 3.0) {
    MakeTone(rig.Recording(), seconds, 44100, 2, 1000.0);
}

// Saves into mp3 as the dialog's choice; a message that follows is answered.
void Save(TRecordingRig& rig, const QString& mp3, bool message = false) {
    rig.Dialogs.AnswerFile(mp3);
    if (message)
        rig.Dialogs.Answer(mrOk);
    rig.Window.KamButton14Click();
}

// An MP3 is longer than its WAV by the encoder's delay and the last frame's padding
// (LAME's 576 + 529 samples, then up to a frame), as no header tells decoders to trim
// them; never shorter.
void ExpectDuration(const QJsonObject& stream, double seconds, int rate) {
    const double duration = stream["format_duration"].toString().toDouble();
    EXPECT_GE(duration, seconds);
    EXPECT_LE(duration, seconds + (576.0 + 529 + 1152) / rate);
}

bool HaveOracles() {
    return HaveTool("sox") && HaveTool("ffprobe") && HaveTool("mpg123") && HaveTool("mp3info");
}
} // namespace

TEST(SolvaneSaving, TheRecordingBecomesA96kbitMp3) {
    if (!HaveOracles())
        GTEST_SKIP() << "sox, ffprobe, mpg123 and mp3info are needed";
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    PutRecording(rig);
    EXPECT_EQ(w.LameCoder1->Bitrate(), 96u);
    EXPECT_EQ(w.LameCoder1->DefaultExt(), ".mp3");
    const QString mp3 = rig.App.File("saved"); // the dialog's default extension is added
    Save(rig, mp3);
    ASSERT_EQ(rig.Dialogs.Shown().size(), 1u);
    EXPECT_EQ(rig.Dialogs.Shown()[0].Text, "Drop Location");
    EXPECT_EQ(rig.Dialogs.Shown()[0].Filter, "MP3 Files|*.mp3");
    EXPECT_EQ(w.Label56->text(), EngineWaiting);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    const QJsonObject s = Probe(mp3 + ".mp3");
    EXPECT_EQ(s["bit_rate"].toString(), "96000");
    EXPECT_EQ(s["channels"].toInt(), 2);
    EXPECT_EQ(s["sample_rate"].toString(), "44100");
    ExpectDuration(s, 3.0, 44100);
    const QString wav = Decoded(mp3 + ".mp3");
    EXPECT_NEAR(RoughFrequency(wav, 0.5, 2), 1000, 30);
    EXPECT_EQ(HeaderFlags(mp3 + ".mp3"), "crc Yes copyright No original No");
    // The recording stays.
    EXPECT_TRUE(QFileInfo::exists(rig.Recording()));
}

TEST(SolvaneSaving, ACancelledDialogLeavesEverythingAsItWas) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    PutRecording(rig, 0.5);
    rig.Play();
    rig.Record(300);
    const QString before = rig.Commands();
    rig.Dialogs.AnswerCancel();
    w.KamButton14->click();
    EXPECT_EQ(rig.Commands(), before);
    EXPECT_EQ(w.Label56->text(), "Saving Media");
    EXPECT_EQ(QDir(rig.App.Path()).entryList(QDir::Files), QStringList{"storedvd.wav"});
}

// The settings group's table: each control reaches the encoder at once, and the MP3 shows it.
TEST(SolvaneSaving, TheSettingsTable) {
    if (!HaveOracles())
        GTEST_SKIP() << "sox, ffprobe, mpg123 and mp3info are needed";
    struct TCase {
        const char* Name;
        std::function<void(TSolvane&)> Set;
        std::function<void(const TLameCoder&, const QString& mp3)> Check;
    };
    const std::vector<TCase> cases{
        {"Mono", [](TSolvane& w) { w.FlatComboBox4->setCurrentIndex(3); },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_EQ(c.Mode(), MONO);
             const QJsonObject s = Probe(mp3);
             EXPECT_EQ(s["channels"].toInt(), 1);
             ExpectDuration(s, 3.0, 44100);
             EXPECT_NEAR(RoughFrequency(Decoded(mp3), 0.5, 2), 1000, 30);
         }},
        {"Joint stereo", [](TSolvane& w) { w.FlatComboBox4->setCurrentIndex(1); },
         [](const TLameCoder& c, const QString&) { EXPECT_EQ(c.Mode(), JSTEREO); }},
        {"32000", [](TSolvane& w) { w.FlatComboBox1->setCurrentIndex(1); },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_EQ(c.SampleRate(), 32000u);
             const QJsonObject s = Probe(mp3);
             EXPECT_EQ(s["sample_rate"].toString(), "32000");
             ExpectDuration(s, 3.0, 32000);
             EXPECT_NEAR(RoughFrequency(Decoded(mp3), 0.5, 2), 1000, 30); // in tune
         }},
        {"typed 22050", [](TSolvane& w) { w.FlatComboBox1->setEditText("22050"); },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_EQ(c.SampleRate(), 22050u);
             EXPECT_EQ(Probe(mp3)["sample_rate"].toString(), "22050");
         }},
        {"abc",
         [](TSolvane& w) {
             w.FlatComboBox1->setEditText("abc");
             w.FlatComboBox3->setEditText("abc");
         },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_EQ(c.SampleRate(), 44100u);
             EXPECT_EQ(c.MaxBitrate(), 320u);
             EXPECT_EQ(Probe(mp3)["bit_rate"].toString(), "96000");
         }},
        {"High", [](TSolvane& w) { w.FlatComboBox5->setCurrentIndex(2); },
         [](const TLameCoder& c, const QString&) { EXPECT_EQ(c.Quality(), HIGH_QUALITY); }},
        {"track bar 7", [](TSolvane& w) { w.TrackBar1->setValue(7); },
         [](const TLameCoder& c, const QString&) {
             EXPECT_EQ(c.VBRQuality(), 7);
             EXPECT_EQ(static_cast<TSolvane*>(c.parent())->Label27->text(), "7");
         }},
        {"VBR on", [](TSolvane& w) { w.FlatCheckBox1->setChecked(true); },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_TRUE(c.EnableVBR());
             EXPECT_TRUE(c.WriteVBRHeader());
             EXPECT_TRUE(ReadAll(mp3).left(200).contains("Xing"));
             EXPECT_NE(Probe(mp3)["bit_rate"].toString(), "96000");
         }},
        {"VBR on and off",
         [](TSolvane& w) {
             w.FlatCheckBox1->setChecked(true);
             w.FlatCheckBox1->setChecked(false);
         },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_FALSE(c.EnableVBR());
             EXPECT_FALSE(c.WriteVBRHeader());
             EXPECT_FALSE(ReadAll(mp3).left(200).contains("Xing"));
             EXPECT_EQ(Probe(mp3)["bit_rate"].toString(), "96000");
         }},
        {"Write VBR alone", [](TSolvane& w) { w.FlatCheckBox2->setChecked(true); },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_FALSE(c.EnableVBR());
             EXPECT_TRUE(c.WriteVBRHeader());
             EXPECT_TRUE(ReadAll(mp3).left(200).contains("Info")); // the header of a CBR file
             EXPECT_EQ(Probe(mp3)["bit_rate"].toString(), "96000");
         }},
        {"CRC off, copyright and original on",
         [](TSolvane& w) {
             w.FlatCheckBox5->setChecked(false);
             w.FlatCheckBox3->setChecked(true);
             w.FlatCheckBox4->setChecked(true);
         },
         [](const TLameCoder& c, const QString& mp3) {
             EXPECT_FALSE(c.CRC());
             EXPECT_TRUE(c.Copyright());
             EXPECT_TRUE(c.Original());
             EXPECT_EQ(HeaderFlags(mp3), "crc No copyright Yes original Yes");
         }},
        {"Private", [](TSolvane& w) { w.FlatCheckBox6->setChecked(true); },
         [](const TLameCoder& c, const QString&) { EXPECT_TRUE(c.Private()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingRig rig;
        TSolvane& w = rig.Window;
        PutRecording(rig);
        c.Set(w);
        const QString mp3 = rig.App.File("setting.mp3");
        Save(rig, mp3);
        ASSERT_TRUE(QFileInfo::exists(mp3));
        c.Check(*w.LameCoder1, mp3);
    }
}

TEST(SolvaneSaving, TheSettingsGroupAtStart) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    EXPECT_EQ(w.Setting->title(), "Setting");
    EXPECT_EQ(w.FlatComboBox1->currentText(), "44100");
    EXPECT_EQ(w.FlatComboBox2->currentText(), "96");
    EXPECT_FALSE(w.FlatComboBox2->isEnabled());
    EXPECT_EQ(w.FlatComboBox3->currentText(), "320");
    EXPECT_EQ(w.FlatComboBox4->currentIndex(), -1);
    EXPECT_EQ(w.FlatComboBox4->currentText(), "STEREO");
    EXPECT_EQ(w.FlatComboBox5->currentIndex(), -1);
    EXPECT_EQ(w.FlatComboBox5->currentText(), "NORMAL_QUALITY");
    EXPECT_TRUE(w.FlatCheckBox5->isChecked());
    for (QCheckBox* box :
         {w.FlatCheckBox1, w.FlatCheckBox2, w.FlatCheckBox3, w.FlatCheckBox4, w.FlatCheckBox6})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(w.TrackBar1->value(), 4);
    EXPECT_EQ(w.TrackBar1->maximum(), 9);
    EXPECT_EQ(w.Label27->text(), "4");
    const TLameCoder& c = *w.LameCoder1;
    EXPECT_EQ(std::make_tuple(c.SampleRate(), c.Bitrate(), c.MaxBitrate(), int(c.Mode()), int(c.Quality())),
              std::make_tuple(44100u, 96u, 320u, int(STEREO), int(NORMAL_QUALITY)));
}

// The recording itself (by any name that leads to it) is never the target.
TEST(SolvaneSaving, TheRecordingCannotBeItsOwnTarget) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    PutRecording(rig, 0.5);
    const QByteArray before = ReadAll(rig.Recording());
    ASSERT_TRUE(QFile::link(rig.Recording(), rig.App.File("link.wav")));
    for (const QString& target :
         {rig.Recording(), rig.App.File("link.wav"), rig.App.Path() + "./storedvd.wav"}) {
        SCOPED_TRACE(target.toStdString());
        rig.Dialogs.Clear();
        Save(rig, target, true);
        ASSERT_EQ(rig.Dialogs.Shown().size(), 2u);
        EXPECT_TRUE(rig.Dialogs.Shown()[1].Text.endsWith(
            "is the recording itself: choose another file for the MP3."));
        EXPECT_EQ(w.Label56->text(), EngineWaiting);
        EXPECT_EQ(ReadAll(rig.Recording()), before);
    }
}

// The encoder fails (a disk that fills up): the message carries its text and says what
// became of the MP3, which is never left in part: a new one is not there, an old one is as
// it was; the window is ready for the next command.
TEST(SolvaneSaving, AnEncoderErrorIsReportedAndEndsTheSaving) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    PutRecording(rig, 20.0);
    QTemporaryDir small;
    TSmallDisk disk(small.path(), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString old = small.path() + "/old.mp3";
    const QByteArray oldBytes(20000, 'o');
    WriteAll(old, oldBytes);
    disk.Fill(64 * 1024);
    for (const QString& mp3 : {small.path() + "/new.mp3", old}) {
        SCOPED_TRACE(mp3.toStdString());
        rig.Dialogs.Clear();
        Save(rig, mp3, true);
        ASSERT_EQ(rig.Dialogs.Shown().size(), 2u);
        const QString text = rig.Dialogs.Shown()[1].Text;
        EXPECT_TRUE(text.startsWith("The MP3 could not be saved: Write Error.\r\n" + mp3))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(mp3 == old ? " was left as it was." : " was not written."))
            << text.toStdString();
        EXPECT_EQ(w.ProgressBar1->value(), 0);
        EXPECT_EQ(w.Label56->text(), EngineWaiting);
        EXPECT_EQ(rig.Commands(), "1010");
    }
    EXPECT_FALSE(QFileInfo::exists(small.path() + "/new.mp3"));
    EXPECT_EQ(ReadAll(old), oldBytes);
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files), QStringList({"old.mp3"}));
}

// Closing the window while it saves: the encoding ends after its chunk, nothing of the MP3
// stays (no box can say it is a part), and nothing breaks.
TEST(SolvaneSaving, ClosingTheWindowWhileSavingCancelsTheEncoding) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    PutRecording(rig, 30.0);
    w.show();
    const auto progressOf = w.LameCoder1->OnProgress;
    int calls = 0;
    w.LameCoder1->OnProgress = [&](QObject* sender, uint16_t percent) {
        progressOf(sender, percent);
        if (++calls == 5)
            QMetaObject::invokeMethod(
                &w, [&w] { w.close(); }, Qt::QueuedConnection);
    };
    const QString mp3 = rig.App.File("closed.mp3");
    Save(rig, mp3);
    EXPECT_FALSE(w.isVisible());
    EXPECT_LT(calls, 20); // far from the 30 s end
    EXPECT_FALSE(QFileInfo::exists(mp3));
    EXPECT_EQ(QDir(rig.App.Path()).entryList({"closed.mp3*"}, QDir::Files), QStringList());
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_TRUE(rig.Dialogs.Shown().size() == 1u); // the save dialog, no message
}
