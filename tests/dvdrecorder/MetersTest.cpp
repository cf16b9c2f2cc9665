// The recorder's meters, statistics, options window figures, capture device, master
// volume and settings.
#include "RecordingRig.h"

#include "audio/chain/MMPeakDetect.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/controls/MMBitmapSlider.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "dvdrecorder/Image1X.h"
#include "dvdrecorder/MeterStatistics.h"
#include "platform/mmsystem/MixerDevice.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Registry.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// 1,024 frames of 16-bit stereo at 44,100 Hz: a sine centred on a bin of a 1,024-point FFT.
std::vector<std::int16_t> SineOnBin(int bin, double amplitude) {
    std::vector<std::int16_t> block(2048);
    for (int i = 0; i < 1024; ++i)
        block[2 * i] = block[2 * i + 1] =
            std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * bin * i / 1024)));
    return block;
}

TWaveFormatEx Stereo44k() {
    TWaveFormatEx f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 176400;
    return f;
}

void Feed(TMMPeakDetect& detector, const std::vector<std::int16_t>& block) {
    const TWaveFormatEx format = Stereo44k();
    detector.Analyse(&format, reinterpret_cast<const char*>(block.data()), std::uint32_t(block.size() * 2));
}

struct TPrivateRegistry {
    QTemporaryDir Folder;
    TPrivateRegistry() { TRegistry::SetFileName(Folder.filePath("registry.ini")); }
    ~TPrivateRegistry() { TRegistry::SetFileName({}); }
};

} // namespace

TEST(MeterStatistics, DecibelTexts) {
    const std::pair<double, const char*> cases[] = {
        {16384, "-6.02 dB"}, {0, "-Inf dB"}, {32768, "0.00 dB"}, {1, "-90.31 dB"}, {-16384, "-6.02 dB"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TMeterStatistics::DecibelText(value), text) << value;
}

// A sine of half full scale on bin 10: its frequency (the bin after the peak's, as the
// panel counts), its level, the resolution and the total peak.
TEST(MeterStatistics, PanelsOfASineOnBinTen) {
    TMMPeakDetect detector;
    detector.SetFFTLength(1024);
    Feed(detector, SineOnBin(10, 16384));
    EXPECT_EQ(detector.Bins(), 512);
    EXPECT_EQ(detector.FrequencyBin(1000), 23);
    EXPECT_NEAR(detector.BinAmplitude(10), 16384, 2);
    EXPECT_EQ(detector.TotalPeak(), 16384);
    TMeterStatistics statistics;
    const TMeterStatistics::TPanels panels = statistics.Trigger(detector);
    EXPECT_EQ(panels[0], "Max Frequency: 473.73 Hz");
    EXPECT_EQ(panels[1], "Max Amplitude: -6.02 dB");
    EXPECT_EQ(panels[2], "Resolution: 43.07 Hz");
    EXPECT_EQ(panels[3].left(16), "Amp. at 1000Hz: ");
    EXPECT_EQ(panels[4], "Total Peak: -6.02 dB");
}

// The largest values hold until the 250th trigger, which starts afresh before it
// measures.
TEST(MeterStatistics, The250thTriggerStartsAfresh) {
    TMMPeakDetect loud, quiet;
    Feed(loud, SineOnBin(10, 16384));
    Feed(quiet, SineOnBin(20, 1024));
    TMeterStatistics statistics;
    for (int i = 1; i < 249; ++i)
        statistics.Trigger(loud);
    EXPECT_EQ(statistics.Trigger(quiet)[1], "Max Amplitude: -6.02 dB"); // the 249th
    const TMeterStatistics::TPanels panels = statistics.Trigger(quiet); // the 250th
    EXPECT_EQ(panels[0], "Max Frequency: 904.39 Hz");
    EXPECT_EQ(panels[1], "Max Amplitude: -30.10 dB");
    EXPECT_EQ(panels[4], "Total Peak: -30.10 dB");
}

// The bin of a frequency never lies past the last bin; 8-bit and mono sound are measured
// on the 16-bit scale.
TEST(MeterStatistics, DetectorEdges) {
    TMMPeakDetect detector;
    detector.SetFFTLength(8);
    TWaveFormatEx format = Stereo44k();
    format.nSamplesPerSec = 1000;
    format.nChannels = 1;
    format.wBitsPerSample = 8;
    const char bytes[8] = {char(255), char(128), char(0), char(128),
                           char(255), char(128), char(0), char(128)};
    detector.Analyse(&format, bytes, 8);
    EXPECT_EQ(detector.Resolution(), 125);
    EXPECT_EQ(detector.FrequencyBin(1000), 3);
    EXPECT_EQ(detector.TotalPeak(), 32768);
    EXPECT_THROW(detector.SetFFTLength(100), EMMError);
}

// The check items flip their check and their display; the meter switch takes "on" and
// "off" only; the statistics reach the status bar from the running chain.
TEST(SolvaneMeters, CheckItemsMeterSwitchAndStatusBar) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    const std::tuple<QAction*, std::function<bool()>> items[] = {
        {w.VStereoLMeter1, [&] { return w.MMLevel2->Enabled(); }},
        {w.VStereoRMeter1, [&] { return w.MMLevel1->Enabled(); }},
        {w.Spectrum1, [&] { return w.MMSpectrum2->Enabled(); }}};
    for (const auto& [item, shown] : items) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_TRUE(item->isChecked() && shown());
        item->trigger();
        EXPECT_FALSE(item->isChecked() || shown());
        item->trigger();
        EXPECT_TRUE(item->isChecked() && shown());
    }
    EXPECT_EQ(w.PanelText(2), "Resolution: ---");
    w.SetMeterInput("maybe");
    EXPECT_FALSE(w.MMWaveIn1->Started());
    w.SetMeterInput("on");
    EXPECT_TRUE(w.MMWaveIn1->Started());
    EXPECT_TRUE(rig.WaitFor([&] {
        rig.RunClock(50);
        return w.PanelText(2) == "Resolution: 43.07 Hz";
    }));
    w.SetMeterInput("off");
    EXPECT_FALSE(w.MMWaveIn1->Started());
    w.ResetStatistics();
    EXPECT_EQ(w.PanelText(0), "Max Frequency: ---");
    EXPECT_EQ(w.PanelText(4), "Total Peak: ---");
}

// Shown, the "DVD Main" page reads the three figures; one that is not a number is
// reported and the bars after it keep what they showed.
TEST(SolvaneOptions, SystemFigures) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    std::map<int, QString> figures{{9, "45 %"}, {6, "100%"}, {7, "100 %"}};
    w.SystemInformation = [&](int item) { return figures.at(item); };
    w.SolvaneOptions1Click();
    ASSERT_TRUE(w.ToolWindow973->isVisible());
    EXPECT_EQ(w.SystemBars[0]->value(), 45);
    EXPECT_EQ(w.SystemLabels[0]->text(), "45%");
    EXPECT_EQ(w.SystemBars[1]->value(), 100);
    EXPECT_EQ(w.SystemLabels[2]->text(), "100%");
    figures = {{9, "30 %"}, {6, "abc"}, {7, "5 %"}};
    rig.Dialogs.Answer(1);
    w.DVDMainShow();
    EXPECT_EQ(rig.Dialogs.Texts(), QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(w.SystemBars[0]->value(), 30);
    EXPECT_EQ(w.SystemBars[1]->value(), 100);
    EXPECT_EQ(w.SystemLabels[2]->text(), "100%");

    // The real figures: memory in use, and nothing used of pools this system has not.
    const QString memory = SystemInformationText(9);
    EXPECT_TRUE(memory.endsWith(" %"));
    EXPECT_GT(memory.chopped(2).toInt(), 0);
    EXPECT_EQ(SystemInformationText(6), "100 %");
}

// elspin offers the listed capture devices only and sets the recording's device; lip
// names it.
TEST(SolvaneOptions, CaptureDeviceChoice) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    const std::vector<TWaveDeviceInfo> devices = WaveInDevices();
    w.ShowCaptureDevice();
    EXPECT_EQ(w.elspin->value(), 0);
    EXPECT_EQ(w.elspin->maximum(), int(devices.size()) - 1);
    EXPECT_EQ(w.lip->text(), "Wave Out Mix");
    w.elspin->setValue(1);
    EXPECT_EQ(w.DSWaveIn->DeviceID, 1);
    EXPECT_EQ(w.lip->text(), devices[1].ProductName);
    w.elspin->setValue(99);
    EXPECT_EQ(w.DSWaveIn->DeviceID, int(devices.size()) - 1);
    EXPECT_EQ(w.MMWaveIn1->DeviceID, 0);
}

// The picture slider sets the master volume: our output's gain without a sound server,
// the default sink's volume on one.
TEST(SolvaneOptions, MasterVolume) {
    TPulseServer server;
    std::vector<TWaveBackend> backends{TWaveBackend::Null};
    if (UsePulseServer(server).isEmpty() && HaveTool("pactl"))
        backends.push_back(TWaveBackend::Pulse);
    for (TWaveBackend backend : backends) {
        SCOPED_TRACE(int(backend));
        SetWaveBackend(backend);
        TScriptedDialogs dialogs;
        TSolvane w;
        w.TakeMasterVolume();
        EXPECT_EQ(w.MMBitmapSlider1->Max(), 65535);
        w.MMBitmapSlider1->SetPosition(32768);
        w.MMBitmapSlider1Change();
        auto mixer = OpenMixerDevice(0);
        TMixerLine speakers;
        TMixerControl volume;
        std::vector<std::uint32_t> values;
        ASSERT_TRUE(mixer->LineByComponentType(mixer::kDstSpeakers, speakers));
        ASSERT_TRUE(mixer->LineControlByType(speakers.LineID, mixer::kVolume, volume));
        ASSERT_TRUE(mixer->Values(volume.ControlID, 1, 1, values));
        EXPECT_NEAR(values[0], 32768, 2);
        if (backend == TWaveBackend::Pulse) {
            EXPECT_TRUE(RunTool("pactl", {"get-sink-volume", TPulseServer::SinkName()}).Out.contains("50%"));
        }
        mixer->SetValues(volume.ControlID, 1, 1, {65535});
        EXPECT_FALSE(w.ToolWindow976->isVisible());
        w.Image1X4->OnClick();
        EXPECT_TRUE(w.ToolWindow976->isVisible());
        w.Image1X4->OnClick();
        EXPECT_FALSE(w.ToolWindow976->isVisible());
    }
    SetWaveBackend(TWaveBackend::Auto);
}

// Closing writes the eleven settings, defaults too; showing loads them, and a value
// that is not usable leaves its control as designed.
TEST(SolvaneSettings, RoundTripThroughTheRegistry) {
    TPrivateRegistry registry;
    TScriptedDialogs dialogs;
    const QStringList keys = {"DVDLocationX",
                              "MMSpectrum2.ActiveDoted",
                              "MMSpectrum2.DecayMode",
                              "MMSpectrum2.DisplayPeak",
                              "MMSpectrum2.DrawAmpScale",
                              "MMSpectrum2.DrawFreqScale",
                              "MMSpectrum2.FFTLength",
                              "ElButtonEdit1.Text",
                              "AcceptDIVX.Checked",
                              "DecoderScanned.Checked",
                              "CheckBox2.Checked"};
    {
        TSolvane w;
        w.close();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(TSolvane::DataStreamKey, false));
    QStringList stored = reg.GetValueNames();
    stored.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(reg.ReadString("DVDLocationX"), "");
    EXPECT_EQ(reg.ReadString("ElButtonEdit1.Text"), "DVD Preset Internal");
    EXPECT_EQ(reg.ReadString("MMSpectrum2.FFTLength"), "256");
    EXPECT_EQ(reg.ReadString("DecoderScanned.Checked"), "False");
    EXPECT_EQ(reg.ReadString("CheckBox2.Checked"), "False");

    reg.WriteString("DVDLocationX", "/discs/film/VIDEO_TS.IFO");
    reg.WriteString("ElButtonEdit1.Text", "/discs/film/VIDEO_TS.IFO");
    reg.WriteString("MMSpectrum2.FFTLength", "300");
    reg.WriteString("MMSpectrum2.DisplayPeak", "False");
    reg.WriteString("CheckBox2.Checked", "True");
    TSolvane w;
    EXPECT_EQ(w.DVDLocationX, "");
    w.show();
    EXPECT_EQ(w.DVDLocationX, "/discs/film/VIDEO_TS.IFO");
    EXPECT_EQ(w.ElButtonEdit1->text(), "/discs/film/VIDEO_TS.IFO");
    EXPECT_EQ(w.MMSpectrum2->Settings().FFTLength, 256);
    EXPECT_FALSE(w.MMSpectrum2->Settings().DisplayPeak);
    EXPECT_TRUE(w.CheckBox2->isChecked());
    w.close();
}

// Title 3 of the test disc plays a 1 kHz tone at -18 dBFS: the statistics show it.
TEST(SolvaneMeters, StatisticsOfThePlayingDisc) {
    TRecordingRig rig(TRecordingRig::Discs);
    TSolvane& w = rig.Window;
    rig.PlayTitle(3);
    // What title 1 played does not count.
    rig.RunClock(300, 2);
    w.Statistics = TMeterStatistics();
    rig.RunClock(1000, 2);
    EXPECT_TRUE(w.MMWaveIn1->Started());
    const double maxFrequency = w.PanelText(0).section(' ', 2, 2).toDouble();
    const double at1000 = w.PanelText(3).section(' ', 3, 3).toDouble();
    EXPECT_NEAR(maxFrequency, 1000, 43.07) << w.PanelText(0).toStdString();
    EXPECT_NEAR(at1000, -18.06, 1.5) << w.PanelText(3).toStdString();
    // Stopping switches the meters off and, once the disc has stopped, shows the panels'
    // first texts; no late buffer overwrites them.
    w.Stop1->trigger();
    EXPECT_TRUE(
        rig.RunUntil([&] { return !w.MMWaveIn1->Started() && w.PanelText(0) == "Max Frequency: ---"; }));
    rig.RunClock(200, 2);
    EXPECT_EQ(w.PanelText(0), "Max Frequency: ---");
}
