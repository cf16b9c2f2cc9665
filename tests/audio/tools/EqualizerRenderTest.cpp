// The equalizer render window on a selection of its own: the decoded item, the preset's
// bands on the sliders, preview on the null output, renders through the equalizer, and
// the MP3 the encoder writes in place of a chosen file only when it is whole.

#include "audio/chain/MMEqualizer.h"
#include "audio/chain/MMTrigger.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMBitmapSlider.h"
#include "audio/lame/LameCoder.h"
#include "audio/tools/MasterLink.h"
#include "audio/tools/offline.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Modal.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct TFakeMaster : TMasterLink {
    QString Selected;
    QString SelectedItemPath() const override { return Selected; }
};

// Scripted dialogs that first let the test look at the world as the dialog finds it.
struct TPeekingDialogs : TScriptedDialogs {
    std::function<void(const TDialogRequest&)> Before;
    TDialogAnswer Ask(const TDialogRequest& request) override {
        if (Before)
            Before(request);
        return TScriptedDialogs::Ask(request);
    }
};

// The first millisecond of a decode fades in from silence.
constexpr int FadeBytes = 44 * 4;

// The bit rates (kbit/s) of an MP3's audio frames, its header frame left out; empty when
// a frame does not follow on from the one before.
std::vector<int> FrameBitrates(const QByteArray& mp3, bool* crc = nullptr) {
    // One table indexed by version: GCC 12 with -fsanitize=undefined reads garbage through
    // a conditional that picks one of two arrays ("(mpeg1 ? a : b)[i]").
    static const int kbpsOf[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int rates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
    std::vector<int> out;
    for (qsizetype at = 0; at + 4 <= mp3.size();) {
        const auto b = [&](int i) { return std::uint8_t(mp3[at + i]); };
        if (b(0) != 0xFF || (b(1) & 0xF6) != 0xF2 || (b(2) >> 4) == 0 || (b(2) >> 4) == 15 ||
            ((b(2) >> 2) & 3) == 3)
            return {};
        const bool mpeg1 = b(1) & 0x08;
        const int kbps = kbpsOf[mpeg1][b(2) >> 4];
        const int rate = rates[mpeg1][(b(2) >> 2) & 3];
        const int length = (mpeg1 ? 144000 : 72000) * kbps / rate + ((b(2) >> 1) & 1);
        const QByteArray frame = mp3.mid(at, length);
        if (!frame.contains("Xing") && !frame.contains("Info")) {
            out.push_back(kbps);
            if (crc)
                *crc = !(b(1) & 1);
        }
        at += length;
    }
    return out;
}

// RMS amplitude of a stretch of a file, in dB, as sox stat measures it.
double SoxRmsDb(const QString& path, double from, double length) {
    const TToolResult r =
        RunTool("sox", {path, "-n", "trim", QString::number(from), QString::number(length), "stat"});
    const QRegularExpressionMatch m =
        QRegularExpression("RMS\\s+amplitude:\\s+([0-9.]+)").match(QString::fromUtf8(r.Err));
    EXPECT_TRUE(m.hasMatch()) << r.Err.toStdString();
    return 20 * std::log10(m.captured(1).toDouble());
}

QString Probe(const QString& entry, const QString& path) {
    return QString::fromUtf8(RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=" + entry, "-of",
                                                 "default=nw=1:nk=1", path})
                                 .Out)
        .trimmed();
}

class EqualizerRender : public ::testing::Test {
protected:
    void SetUp() override {
        SetWaveBackend(TWaveBackend::Null);
        Preset({});
    }
    void TearDown() override { SetWaveBackend(TWaveBackend::Auto); }

    // Writes the preset "QuarvelX" of eqdata.ini with the designed bands at these gains.
    void Preset(const std::map<int, double>& gains) {
        TMMEqualizer eq;
        std::vector<TMMEQBand> bands = DefaultEqualizerBands();
        for (const auto& [band, gain] : gains)
            bands[std::size_t(band)].Gain = gain;
        eq.SetBands(bands);
        ASSERT_TRUE(eq.SaveToIni(App.File("eqdata.ini"), "QuarvelX"));
    }
    // An MP3 of a tone 20 dB under full scale, then (when given) of a second one.
    QString ToneMp3(const QString& name, double seconds, double first, double second = 0) {
        const QString mp3 = Music.filePath(name + ".mp3");
        QStringList parts;
        for (const double frequency : {first, second})
            if (frequency > 0) {
                parts << Music.filePath(name + "-" + QString::number(parts.size()) + ".wav");
                EXPECT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", parts.last(), "synth",
                                          QString::number(seconds), "sine", QString::number(frequency),
                                          "gain", "-20"})
                              .ExitCode,
                          0);
            }
        const QString wav = Music.filePath(name + ".wav");
        EXPECT_EQ(RunTool("sox", parts + QStringList{wav}).ExitCode, 0);
        for (const QString& part : parts)
            QFile::remove(part);
        EXPECT_EQ(RunTool("lame", {"--quiet", "-b", "320", wav, mp3}).ExitCode, 0);
        QFile::remove(wav);
        return mp3;
    }
    // Opens the window on the selected item and waits for its decode.
    std::unique_ptr<TMpegEdit> Open() {
        auto w = std::make_unique<TMpegEdit>(&Master);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return w->Label1->text() == "Engine Ready.."; }, 30000))
            << w->Label1->text().toStdString();
        return w;
    }
    // Renders with "Complie"; the dialog for the MP3's name gets answer (empty: cancelled),
    // after the work files were copied to Storage and Directive. A box may follow.
    void Compile(TMpegEdit& w, const QString& answer, bool thenBox = false) {
        Dialogs.Before = [this](const TDialogRequest& r) {
            if (r.Filter != "MP3 Files|*.mp3")
                return;
            SaveRequest = r;
            QFile::remove(Storage);
            QFile::remove(Directive);
            QFile::copy(App.File("STORAGE.wav"), Storage);
            QFile::copy(App.File("directive.wav"), Directive);
        };
        if (answer.isEmpty())
            Dialogs.AnswerCancel();
        else
            Dialogs.AnswerFile(answer);
        if (thenBox)
            Dialogs.Answer(IDOK);
        Click(&w, "FlatButton2");
        EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 60000));
        Dialogs.Before = nullptr;
    }
    QStringList AppFiles() const { return QDir(App.Path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QStringList MusicFiles() const { return QDir(Music.path()).entryList({"*.mp3"}, QDir::Files); }

    TTempAppDir App;
    TPeekingDialogs Dialogs;
    QTemporaryDir Music;
    TFakeMaster Master;
    TDialogRequest SaveRequest;
    QString Storage = Music.filePath("storage-copy.wav"), Directive = Music.filePath("directive-copy.wav");
};

} // namespace

TEST_F(EqualizerRender, OpensOnTheDecodedItemWithThePresetsBands) {
    Preset({{0, 5.7}, {1, -3.9}, {10, 12}, {11, -0.5}, {15, -16}});
    Master.Selected = QuietMp3(Music.filePath("item.mp3"), 1.0);
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "MP3 Tarnwick Corlithr");
    // The sliders by name: their band and its gain in whole dB.
    const struct {
        const char* Name;
        int Band;
        int Shown;
    } sliders[] = {{"MMBitmapSlider11", 0, 5},  {"MMBitmapSlider12", 1, -3}, {"MMBitmapSlider20", 9, 0},
                   {"MMBitmapSlider2", 10, 12}, {"MMBitmapSlider1", 11, 0},  {"MMBitmapSlider3", 12, 0},
                   {"MMBitmapSlider6", 15, -16}};
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.Name);
        auto* slider = dynamic_cast<TMMBitmapSlider*>(Get<QSlider>(w.get(), s.Name));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->Tag, s.Band);
        EXPECT_EQ(slider->Position(), s.Shown);
        EXPECT_EQ(slider->Min(), -16);
        EXPECT_EQ(slider->Max(), 16);
    }
    EXPECT_DOUBLE_EQ(w->EQ->Band(0).Gain, 5.7); // the band keeps the preset's own gain
    // The work WAV is the item's decode; the transport and "Complie" are ready.
    const QByteArray stored = SoxRawSamples(App.File("STORAGE.wav"));
    const QByteArray reference = RunTool("mpg123", {"-q", "--no-gapless", "-s", Master.Selected}).Out;
    ASSERT_EQ(stored.size(), reference.size());
    EXPECT_TRUE(stored.mid(FadeBytes) == reference.mid(FadeBytes));
    for (const char* name : {"DFWImageButton1", "DFWImageButton2", "DFWImageButton3", "FlatButton2"})
        EXPECT_TRUE(Get(w.get(), name)->isEnabled()) << name;
    // The boxes show the encoder's settings.
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_TRUE(w->CheckBox2->isChecked() && w->CheckBox3->isChecked() && w->CheckBox4->isChecked());

    // During a preview every slider sets its own band at once.
    TFakeSleeper clock;
    clock.Freeze(true); // the null output holds its buffers
    Click(w.get(), "DFWImageButton1");
    EXPECT_EQ(w->Label1->text(), "Playing Track");
    ASSERT_TRUE(WaitUntil([&] { return clock.SleptFrozen(); }));
    for (TMMBitmapSlider* slider : w->BandSliders) {
        const int position = slider->Tag % 2 ? -7 - slider->Tag / 2 : 3 + slider->Tag / 2;
        slider->setValue(position); // as the user moves it
        EXPECT_TRUE(w->WaveOut->Started());
        EXPECT_EQ(w->EQ->Band(slider->Tag).Gain, position) << slider->Tag;
    }
    Click(w.get(), "DFWImageButton2");
    clock.Freeze(false);
    EXPECT_EQ(w->Label1->text(), "Track Stopped");
    EXPECT_FALSE(w->WaveOut->Started());
    Click(w.get(), "FlatButton1");
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(AppFiles() == QStringList{"eqdata.ini"});
}

TEST_F(EqualizerRender, AFlatRenderIsTheStoredSoundAndReplacesTheProposedFileWithAWholeMp3) {
    Master.Selected = ToneMp3("item", 2.0, 1000);
    Master.FPlayingPath = WriteAll(Music.filePath("playing.mp3"), "old track");
    auto w = Open();
    // A preview played to its end first: the render still starts at the beginning.
    {
        TFakeSleeper clock;
        Click(w.get(), "DFWImageButton1");
        ASSERT_TRUE(WaitUntil([&] { return !w->WaveOut->Started(); }, 30000));
    }
    Compile(*w, Master.FPlayingPath);

    EXPECT_EQ(SaveRequest.FileName, Master.FPlayingPath);
    EXPECT_EQ(SaveRequest.DefaultSuffix, "mp3");
    const std::vector<std::int16_t> stored = Samples16(SoxRawSamples(Storage)),
                                    rendered = Samples16(SoxRawSamples(Directive));
    ASSERT_EQ(rendered.size(), stored.size());
    int worst = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        worst = std::max(worst, std::abs(int(stored[i]) - int(rendered[i])));
    EXPECT_LE(worst, 1);
    // The MP3 under the chosen name: VBR with its header frame, every frame at 320.
    const QString val = QString::fromUtf8(RunTool("mp3val", {Master.FPlayingPath}).Out);
    EXPECT_TRUE(val.contains("Xing header")) << val.toStdString();
    EXPECT_FALSE(val.contains("Wrong CRC")) << val.toStdString();
    bool crc = false;
    const std::vector<int> rates = FrameBitrates(ReadAll(Master.FPlayingPath), &crc);
    ASSERT_GT(rates.size(), 50u);
    EXPECT_TRUE(std::all_of(rates.begin(), rates.end(), [](int r) { return r == 320; }));
    EXPECT_TRUE(crc);
    EXPECT_EQ(w->Label1->text(), "Finished file");
    EXPECT_TRUE(AppFiles() == QStringList{"eqdata.ini"});
    EXPECT_EQ(MusicFiles(), (QStringList{"item.mp3", "playing.mp3"}));
}

TEST_F(EqualizerRender, ARaisedBandLiftsItsToneAndLeavesAFarOneAlone) {
    Preset({{10, 12}});
    const std::vector<TMMEQBand> bands = DefaultEqualizerBands();
    Master.Selected = ToneMp3("two", 1.0, bands[10].f1, bands[3].f1);
    auto w = Open();
    Compile(*w, {}); // the MP3 is not wanted after all
    const double near = SoxRmsDb(Directive, 0.2, 0.6) - SoxRmsDb(Storage, 0.2, 0.6);
    const double far = SoxRmsDb(Directive, 1.2, 0.6) - SoxRmsDb(Storage, 1.2, 0.6);
    EXPECT_NEAR(near, 12, 1);
    EXPECT_NEAR(far, 0, 1);
    // Cancelled: no MP3 and no work files.
    EXPECT_TRUE(AppFiles() == QStringList{"eqdata.ini"});
    EXPECT_EQ(MusicFiles(), QStringList{"two.mp3"});
}

TEST_F(EqualizerRender, TheChoicesReachTheMp3) {
    Master.Selected = ToneMp3("item", 2.0, 440);
    const double duration = Probe("duration", Master.Selected).toDouble();
    const struct {
        const char* Name;
        QString Bitrate, Mode, Rate;
        bool Crc;
        int Low, High, Channels, SampleRate;
    } cases[] = {
        {"128 stereo", "128", "Stereo", {}, true, 128, 320, 2, 44100},
        {"mono 22050 without CRC", {}, "Mono", "22050", false, 8, 160, 1, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto w = Open();
        if (!c.Bitrate.isEmpty())
            w->FlatComboBox1->setCurrentText(c.Bitrate);
        w->FlatComboBox2->setCurrentText(c.Mode);
        if (!c.Rate.isEmpty())
            w->combobox1->setCurrentText(c.Rate);
        w->CheckBox2->setChecked(c.Crc);
        const QString name = Music.filePath("out");
        Compile(*w, name); // no extension: ".mp3" is added
        const QString mp3 = name + ".mp3";
        bool crc = !c.Crc;
        const std::vector<int> rates = FrameBitrates(ReadAll(mp3), &crc);
        ASSERT_FALSE(rates.empty());
        EXPECT_EQ(crc, c.Crc);
        EXPECT_GE(*std::min_element(rates.begin(), rates.end()), c.Low);
        EXPECT_LE(*std::max_element(rates.begin(), rates.end()), c.High);
        EXPECT_EQ(Probe("channels", mp3).toInt(), c.Channels);
        EXPECT_EQ(Probe("sample_rate", mp3).toInt(), c.SampleRate);
        EXPECT_NEAR(Probe("duration", mp3).toDouble(), duration, 0.1);
        const QString val = QString::fromUtf8(RunTool("mp3val", {mp3}).Out);
        EXPECT_TRUE(val.contains("Xing header")) << val.toStdString();
        EXPECT_FALSE(val.contains("Wrong CRC")) << val.toStdString();
        QFile::remove(mp3);
    }
}

TEST_F(EqualizerRender, AFailedEncodeLeavesTheFileItWouldReplace) {
    Master.Selected = ToneMp3("item", 1.0, 440);
    Master.FPlayingPath = WriteAll(Music.filePath("playing.mp3"), "old track");
    auto w = Open();
    w->LameCoder1->OnProgress = [](QObject*, uint16_t percent) {
        if (percent > 30)
            throw ELameError("Write Error");
    };
    Compile(*w, Master.FPlayingPath, true);
    EXPECT_EQ(Dialogs.Texts().last(), "Write Error");
    EXPECT_EQ(ReadAll(Master.FPlayingPath), "old track");
    // Nothing beside it: the unfinished MP3 is gone.
    EXPECT_EQ(QDir(Music.path()).entryList({"playing*"}, QDir::Files), QStringList{"playing.mp3"});
    EXPECT_TRUE(AppFiles() == QStringList{"eqdata.ini"});
}

TEST_F(EqualizerRender, ClosingDuringTheDecodeLeavesNoWorkFile) {
    Master.Selected = QuietMp3(Music.filePath("long.mp3"), 60.0);
    TMpegEdit w(&Master);
    EXPECT_EQ(w.Label1->text(), "Loading file into memory!");
    AtEachGaugeMove(w.Gauge, [&] { return w.Gauge->value() > 5 && w.close(); });
    ShowModal(&w);
    EXPECT_FALSE(w.MMTrigger1->Opened());
    EXPECT_FALSE(w.FlatButton2->isEnabled());
    EXPECT_TRUE(AppFiles() == QStringList{"eqdata.ini"});
}

TEST_F(EqualizerRender, SaveRendersALoadedWaveButNeverOntoItself) {
    Master.Selected = QuietMp3(Music.filePath("item.mp3"), 0.5);
    const QString wav = Music.filePath("source.wav");
    MakeTone(wav, 0.5);
    const QByteArray before = ReadAll(wav);
    auto w = Open();
    EXPECT_FALSE(w->btnSave->isEnabled());
    Dialogs.AnswerFile(wav);
    Click(w.get(), "btnFile");
    EXPECT_TRUE(w->btnSave->isEnabled() && w->btnPreview->isEnabled());
    Dialogs.AnswerFile(wav);
    Dialogs.Answer(IDOK);
    Click(w.get(), "btnSave");
    const std::vector<TDialogRequest> shown = Dialogs.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "Open Wave File");
    EXPECT_EQ(shown[1].Text, "Save Wave File");
    EXPECT_EQ(shown[1].DefaultSuffix, "wav");
    EXPECT_EQ(shown[2].Text, "Source and Destination must be different !");
    EXPECT_FALSE(w->Trigger->Opened());
    EXPECT_EQ(ReadAll(wav), before);
    // Elsewhere: the WAV through the flat bands, in place of the file there once whole.
    const QString copy = WriteAll(Music.filePath("copy.wav"), "old");
    Dialogs.AnswerFile(copy);
    Click(w.get(), "btnSave");
    ASSERT_TRUE(WaitUntil([&] { return !w->Trigger->Opened() && ReadAll(copy) != "old"; }, 30000));
    const std::vector<std::int16_t> a = Samples16(SoxRawSamples(wav)), b = Samples16(SoxRawSamples(copy));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_LE(std::abs(int(a[i]) - int(b[i])), 1) << i;
    EXPECT_EQ(QDir(Music.path()).entryList({"copy*"}, QDir::Files), QStringList{"copy.wav"});
    EXPECT_TRUE(w->isVisible());
}
