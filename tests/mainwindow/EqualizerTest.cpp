// The main window's equalizer (tool window, presets, editor, the start-up load) and its
// visualisation (meters, spectrum, their switch, the connector's pauses); the sound on the
// null device and, where it is heard, on a private sound server.

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMEqualizer.h"
#include "audio/chain/MMVolume.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMEqualizerDialog.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "audio/controls/MMSlider.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/AtomicFile.h"
#include "support/ConnectorTap.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// An equalizer file with the designed bands and these gains.
QByteArray EqualizerText(const QString& name, const std::vector<double>& gains) {
    TMMEQPreset preset{8192, 44100, fwHamming, DefaultEqualizerBands()};
    for (std::size_t n = 0; n < gains.size(); ++n)
        preset.Bands[n].Gain = gains[n];
    return EqualizerSectionText(name, preset);
}

std::vector<double> SliderValues(Tmaster& m) {
    std::vector<double> values;
    for (TMMSlider* slider : m.GSlider)
        values.push_back(slider->Value());
    return values;
}

std::vector<double> Gains(Tmaster& m) {
    std::vector<double> gains;
    for (const TMMEQBand& band : m.eq->Bands())
        gains.push_back(band.Gain);
    return gains;
}

// A steady tone's level: the median RMS (dB) of the windows within 10 dB of the loudest, so
// that silence before and after and a dropped moment do not count.
double ToneDb(const QByteArray& stereo) {
    const std::vector<double> left = Channel(stereo, 0);
    std::vector<double> levels;
    for (std::size_t at = 0; at + 4410 <= left.size(); at += 4410)
        levels.push_back(
            RmsDb({left.begin() + std::ptrdiff_t(at), left.begin() + std::ptrdiff_t(at + 4410)}));
    if (levels.empty())
        return -200;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    std::erase_if(levels, [loudest](double db) { return db < loudest - 10; });
    std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

class MainEqualizer : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(App.File("License.txt"), "started");
        SetWaveBackend(TWaveBackend::Null);
    }
    void TearDown() override {
        if (M) {
            M->close();
            M.reset();
        }
        SetWaveBackend(TWaveBackend::Auto);
    }
    Tmaster& Start() {
        M = std::make_unique<Tmaster>();
        return *M;
    }
    void Restart() {
        M->close();
        M.reset();
        Start();
    }
    // Moves a slider as the user does, to the step nearest the value; the value it shows.
    double Slide(int n, double value) {
        TMMSlider* s = M->GSlider[n];
        s->setValue(int(std::lround((value - s->Min()) / (s->Max() - s->Min()) * s->maximum())));
        return s->Value();
    }

    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Files;
    std::unique_ptr<Tmaster> M;
};

} // namespace

TEST_F(MainEqualizer, StartsWithTheShippedBandsRoundedAndFilteringOff) {
    const std::vector<double> gains{2.6, -3.4, 0.5, -0.5, 16, -16, 1.49, 0, 0, 0, 0, 0, 0, 0, 7.7, -7.7};
    WriteAll(App.File("eqdata.ini"), "[Other]\nx=1\n" + EqualizerText("QuarvelX", gains));
    Tmaster& m = Start();
    EXPECT_EQ(Gains(m), gains);
    const std::vector<double> rounded{3, -3, 1, -1, 16, -16, 1, 0, 0, 0, 0, 0, 0, 0, 8, -8};
    EXPECT_EQ(SliderValues(m), rounded);
    EXPECT_FALSE(m.MLCheckBox1->isChecked());
    EXPECT_FALSE(m.eq->EngineOpen());
    EXPECT_TRUE(Boxes.Texts().isEmpty());
    // The chain: source > equalizer > volume.
    EXPECT_EQ(m.eq->Input(), m.MMAudioFileX1);
    EXPECT_EQ(m.MMAudioFileX1->Output(), m.eq);
    EXPECT_EQ(m.MMVolumex1->Input(), m.eq);
    EXPECT_EQ(m.eq->Output(), m.MMVolumex1);

    // The tool window comes with the main window; F5 hides and shows it.
    m.show();
    EXPECT_TRUE(m.EqToolbar->isVisible());
    EXPECT_EQ(m.EqToolbar->windowTitle(), "16 Band Equalizer");
    EXPECT_EQ(m.View16BandEqualizer1->shortcut(), QKeySequence(Qt::Key_F5));
    Trigger(&m, "View16BandEqualizer1");
    EXPECT_FALSE(m.EqToolbar->isVisible());
    Trigger(&m, "View16BandEqualizer1");
    EXPECT_TRUE(m.EqToolbar->isVisible());

    // On/Off opens and closes the engine, and is not kept: every start is unfiltered.
    Click(m.EqToolbar, "MLCheckBox1");
    EXPECT_TRUE(m.eq->EngineOpen());
    Restart();
    EXPECT_FALSE(M->MLCheckBox1->isChecked());
    EXPECT_FALSE(M->eq->EngineOpen());

    // Without the file, or with a section that does not count, the designed flat bands.
    for (const QByteArray& text :
         {QByteArray(), QByteArray("[EQ.QuarvelX]\nFFTLen=0\nBands=1\nBand0 Gain=5\n")}) {
        if (text.isNull())
            QFile::remove(App.File("eqdata.ini"));
        else
            WriteAll(App.File("eqdata.ini"), text);
        Restart();
        EXPECT_EQ(M->eq->Bands(), DefaultEqualizerBands());
        EXPECT_EQ(SliderValues(*M), std::vector<double>(16, 0));
        EXPECT_TRUE(Boxes.Texts().isEmpty());
    }
}

TEST_F(MainEqualizer, SlidersPresetsAndTheEditor) {
    Tmaster& m = Start();
    // Slider 15 moves band 15 only, to its value.
    std::vector<double> expected(16, 0);
    expected[15] = Slide(15, -12);
    EXPECT_EQ(expected[15], -12);
    EXPECT_EQ(Gains(m), expected);
    expected[0] = Slide(0, 4.5);
    EXPECT_NEAR(expected[0], 4.5, 0.02);
    EXPECT_EQ(Gains(m), expected);

    // Saving: the dialog's texts, the extension added, the section written.
    const QString base = Files.filePath("mine");
    Boxes.AnswerFile(base);
    Click(m.EqToolbar, "FlatButton2");
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Kind, TDialogRequest::SaveFile);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Save EQ Data- Quarvel Studios Technology");
    EXPECT_EQ(Boxes.Shown()[0].Filter, "Quarvel Studios EQPresets|*.qve");
    TMMEQPreset saved;
    ASSERT_TRUE(ReadEqualizerSection(ReadAll(base + ".qve"), "QUARVELX", saved));
    EXPECT_TRUE(ReadAll(base + ".qve").startsWith("[EQ.QUARVELX]\n"));
    EXPECT_EQ(saved.Bands[15].Gain, -12);

    // A failed write is reported and leaves the file as it was.
    Boxes.Clear();
    const QByteArray before = ReadAll(base + ".qve");
    Slide(3, 9);
    SetAtomicFileFault([](const QString&) { return true; });
    Boxes.AnswerFile(base + ".qve");
    Boxes.Answer(IDOK);
    Click(m.EqToolbar, "FlatButton2");
    SetAtomicFileFault(nullptr);
    ASSERT_EQ(Boxes.Texts().size(), 2);
    EXPECT_TRUE(Boxes.Texts()[1].startsWith(base + ".qve could not be saved: "))
        << Boxes.Texts()[1].toStdString();
    EXPECT_EQ(ReadAll(base + ".qve"), before);

    // Loading: the gains as they are, not rounded.
    Boxes.Clear();
    const std::vector<double> gains{1.25, -2.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3.5, 15.9};
    const QString preset = WriteAll(Files.filePath("p.qve"), EqualizerText("QUARVELX", gains));
    Boxes.AnswerFile(preset);
    Click(m.EqToolbar, "FlatButton1");
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Open EQ Preset- Quarvel Studios");
    EXPECT_EQ(Boxes.Shown()[0].Filter, "Quarvel Studios EQ Presets|*.qve");
    EXPECT_EQ(Gains(m), gains);
    EXPECT_EQ(SliderValues(m), gains);

    // A preset without the section leaves the bands and sets the sliders from them again.
    m.GSlider[0]->SetValue(-9);
    Boxes.AnswerFile(WriteAll(Files.filePath("none.qve"), "[EQ.QuarvelY]\nFFTLen=512\n"));
    Click(m.EqToolbar, "FlatButton1");
    EXPECT_EQ(Gains(m), gains);
    EXPECT_EQ(SliderValues(m), gains);
    // Cancelled dialogs change nothing.
    Boxes.AnswerCancel();
    Click(m.EqToolbar, "FlatButton1");
    Boxes.AnswerCancel();
    Click(m.EqToolbar, "FlatButton2");
    EXPECT_EQ(Gains(m), gains);

    // The editor changes the bands; the sliders keep what they showed.
    TWhenShown edit(m.MMEqualizerDialog1, [&] {
        EXPECT_EQ(m.MMEqualizerDialog1->windowTitle(), "Equalizer Editor");
        m.MMEqualizerDialog1->Bands->item(2, 2)->setText("-6");
        Click(m.MMEqualizerDialog1, "CloseButton");
    });
    Trigger(&m, "DigitalOptionsEqualizerConfigurator1");
    EXPECT_TRUE(edit.Fired());
    EXPECT_EQ(m.eq->Band(2).Gain, -6);
    EXPECT_EQ(m.GSlider[2]->Value(), 0);
}

TEST_F(MainEqualizer, MetersSwitchKeepsTheirSettingsAndSurvivesARestart) {
    Tmaster& m = Start();
    EXPECT_EQ(m.MMConnector1->Link("Level1"), m.MMLevel1);
    EXPECT_EQ(m.MMConnector1->Link("Level2"), m.MMLevel2);
    EXPECT_EQ(m.MMConnector1->Link("Spectrum1"), m.MMSpectrum1);
    EXPECT_EQ(m.MMLevel1->Settings().Channel, chRight);
    EXPECT_EQ(m.MMLevel2->Settings().Channel, chLeft);
    TLevelSettings level = m.MMLevel1->Settings();
    level.Decay.Mode = dmUniform;
    level.Sensitivity = -20;
    m.MMLevel1->SetSettings(level);
    TSpectrumSettings spectrum = m.MMSpectrum1->Settings();
    spectrum.Kind = skLines;
    m.MMSpectrum1->SetSettings(spectrum);

    Click(&m, "ImageButton5");
    for (const char* link : {"Level1", "Level2", "Spectrum1"})
        EXPECT_EQ(m.MMConnector1->Link(link), nullptr) << link;
    EXPECT_FALSE(m.MMLevel1->Enabled());
    EXPECT_FALSE(m.MMLevel2->Enabled());
    EXPECT_FALSE(m.MMSpectrum1->Enabled());
    Restart();
    EXPECT_FALSE(M->MMLevel1->Enabled());
    EXPECT_EQ(M->MMConnector1->Link("Spectrum1"), nullptr);
    M->MMLevel1->SetSettings(level);
    M->MMSpectrum1->SetSettings(spectrum);
    Click(M.get(), "ImageButton5");
    EXPECT_EQ(M->MMConnector1->Link("Level1"), M->MMLevel1);
    EXPECT_EQ(M->MMConnector1->Link("Level2"), M->MMLevel2);
    EXPECT_EQ(M->MMConnector1->Link("Spectrum1"), M->MMSpectrum1);
    EXPECT_TRUE(M->MMLevel1->Enabled() && M->MMLevel2->Enabled() && M->MMSpectrum1->Enabled());
    EXPECT_EQ(M->MMLevel1->Settings().Decay.Mode, dmUniform);
    EXPECT_EQ(M->MMLevel1->Settings().Sensitivity, -20);
    EXPECT_EQ(M->MMSpectrum1->Settings().Kind, skLines);
    Restart();
    EXPECT_TRUE(M->MMLevel1->Enabled());
    EXPECT_EQ(M->MMConnector1->Link("Level1"), M->MMLevel1);
}

TEST_F(MainEqualizer, APausedConnectorIsOnAgainWithinATick) {
    Tmaster& m = Start();
    EXPECT_TRUE(m.Timer5->isActive());
    EXPECT_EQ(m.Timer5->interval(), 100);
    m.ConnectorOff();
    EXPECT_FALSE(m.MMConnector1->Enabled());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitUntil([&] { return m.MMConnector1->Enabled(); }, 5000));
    // One tick, with room for a loaded machine's timer.
    EXPECT_LT(clock.elapsed(), 1000);
}

// The player's sound through the equalizer, as the connector sees it on the null device:
// a band's tone at +6 dB comes out 6 dB louder.
TEST_F(MainEqualizer, PlayedToneChangesByTheBandsGain) {
    const double centre = DefaultEqualizerBands()[8].f1;
    const QString mp3 = Files.filePath("tone.mp3");
    const QString wav = Files.filePath("tone.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine",
                              QString::number(centre), "gain", "-12"})
                  .ExitCode,
              0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "320", wav, mp3}).ExitCode, 0);
    TFakeSleeper clock; // the null device plays at once
    Tmaster& m = Start();
    TConnectorTap tap;
    m.MMConnector1->SetLink("Tap", &tap);
    m.ListBox2->addItem(mp3);
    m.AddListedFiles();
    auto play = [&] {
        tap.Clear();
        m.mainlist->clearSelection();
        m.mainlist->SelectRow(0);
        m.mainlist->topLevelItem(0)->setSelected(true);
        Click(&m, "DFWImageButton11");
        EXPECT_TRUE(WaitUntil([&] { return !m.MMWaveOutx1->Started(); }, 30000));
        return tap.Data();
    };
    const QByteArray plain = play();
    EXPECT_NEAR(Slide(8, 6), 6, 0.02);
    Click(m.EqToolbar, "MLCheckBox1");
    const QByteArray raised = play();
    EXPECT_NEAR(raised.size(), plain.size(), 4);
    EXPECT_NEAR(ToneDb(raised) - ToneDb(plain), 6, 0.5);
    m.MMConnector1->SetLink("Tap", nullptr);
}

// The same heard through a private sound server's monitor.
TEST(MainEqualizerSound, ARaisedBandIsHeardLouder) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TTempAppDir app;
    WriteAll(app.File("License.txt"), "started");
    TScriptedDialogs boxes;
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav"), mp3 = dir.filePath("tone.mp3");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine",
                              QString::number(DefaultEqualizerBands()[10].f1), "gain", "-12"})
                  .ExitCode,
              0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "320", wav, mp3}).ExitCode, 0);
    auto m = std::make_unique<Tmaster>();
    m->ListBox2->addItem(mp3);
    m->AddListedFiles();
    TMMDSWaveIn capture; // the default sink's monitor
    TConnectorTap heard;
    TMMConnector sink;
    sink.SetInput(&capture);
    sink.SetLink("Heard", &heard);
    capture.Start();
    // One play per setting; the monitor hears with a delay, so a second of what follows a
    // play still belongs to it.
    std::vector<std::int64_t> marks{0};
    auto run = [&] {
        m->mainlist->clearSelection();
        m->mainlist->SelectRow(0);
        m->mainlist->topLevelItem(0)->setSelected(true);
        Click(m.get(), "DFWImageButton11");
        ASSERT_TRUE(WaitUntil([&] { return !m->MMWaveOutx1->Started(); }, 30000));
        const std::int64_t after = heard.Bytes;
        ASSERT_TRUE(WaitUntil([&] { return heard.Bytes >= after + 176400; }, 20000));
        marks.push_back(heard.Bytes);
    };
    run();
    m->GSlider[10]->SetValue(6);
    m->eq->SetGain(10, 6);
    Click(m->EqToolbar, "MLCheckBox1");
    run();
    capture.Close();
    m.reset();
    SetWaveBackend(TWaveBackend::Auto);
    const QByteArray all = heard.Data();
    const double plain = ToneDb(all.mid(marks[0], marks[1] - marks[0]));
    const double raised = ToneDb(all.mid(marks[1], marks[2] - marks[1]));
    EXPECT_NEAR(plain, -12 - 3.01, 1); // a sine's RMS is 3 dB under its peak
    EXPECT_NEAR(raised - plain, 6, 0.5);
}
