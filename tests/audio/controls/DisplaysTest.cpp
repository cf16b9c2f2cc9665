/*
 * Feeds generated sine waves through a connector to level meters and a spectrum, then compares
 * their models with decibel values that can be worked out by hand. The sound travels in wave
 * buffers to the displays linked by name, so a display has to be linked before the sound is
 * pushed, and it is unlinked before it goes out of scope. The equalizer test uses no sound: it
 * edits the table of an open dialog and checks the bands afterwards.
 */
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMEqualizer.h"
#include "audio/controls/MMEqualizerDialog.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "audio/wave/MMPCMSup.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <cmath>
#include <numbers>

namespace {

// Interleaved 16-bit stereo: a sine of the given peak on each channel (0 for silence).
QByteArray StereoSine(int frames, double frequency, double leftPeak, double rightPeak, int rate = 44100) {
    QByteArray bytes(frames * 4, 0);
    auto* s = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < frames; ++i) {
        const double v = std::sin(2 * std::numbers::pi * frequency * i / rate);
        // Clamping comes before the cast, because a rounded value outside the 16-bit range would
        // not survive it.
        s[2 * i] = std::int16_t(std::lround(std::clamp(v * leftPeak, -32768.0, 32767.0)));
        s[2 * i + 1] = std::int16_t(std::lround(std::clamp(v * rightPeak, -32768.0, 32767.0)));
    }
    return bytes;
}

// Pushes the sound through a connector in buffers of 8,192 bytes.
void PushThrough(TMMConnector& connector, QByteArray sound, int rate = 44100) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, 16, 2, rate);
    connector.SetPWaveFormat(&f);
    for (qsizetype at = 0; at < sound.size(); at += 8192) {
        TMMWaveHdr h;
        h.lpData = sound.data() + at;
        // The last buffer holds only what is left: 22,000 frames are 88,000 bytes, which make ten
        // full buffers and one of 6,080.
        h.dwBufferLength = h.dwBytesRecorded = std::uint32_t(std::min<qsizetype>(8192, sound.size() - at));
        connector.BufferReady(&h);
    }
}

} // namespace

TEST(Displays, MetersShowTheirOwnChannel) {
    TMMConnector connector;
    TMMLevel right, left; // MMLevel1 and MMLevel2
    TLevelSettings s = right.Settings();
    s.Channel = chRight;
    right.SetSettings(s);
    s.Channel = chLeft;
    left.SetSettings(s);
    connector.SetLink("Level1", &right);
    connector.SetLink("Level2", &left);
    PushThrough(connector, StereoSine(250 * 88, 1000, 32767, 0));
    EXPECT_NEAR(left.Model().Level(), 0, 0.1);
    EXPECT_NEAR(left.Model().Peak(), 0, 0.1);
    EXPECT_EQ(right.Model().Level(), -35);
    EXPECT_NEAR(left.Model().Position(left.Model().Level()), 1, 1e-3);

    // A quieter stretch: the level falls by its decay, the peak holds first.
    PushThrough(connector, StereoSine(250 * 10, 1000, 32767 / 10.0, 0));
    // The quieter sine lies at -20 dB, so after ten steps of 250 frames it is still the decay that
    // sets the level, not the sound.
    EXPECT_NEAR(left.Model().Level(), -7, 0.1); // ten steps of 0.7 dB
    EXPECT_NEAR(left.Model().Peak(), 0, 0.1);
    // Without sound it goes down to its floor; switched off it takes nothing in.
    for (int i = 0; i < 20; ++i)
        left.Model().Idle(50);
    EXPECT_EQ(left.Model().Level(), -35);
    left.SetEnabled(false);
    PushThrough(connector, StereoSine(4410, 1000, 32767, 32767));
    EXPECT_EQ(left.Model().Level(), -35);
    EXPECT_GT(right.Model().Level(), -1);
    // The meters were declared after the connector and are destroyed before it, so they are
    // unlinked while they still exist.
    connector.SetLink("Level1", nullptr);
    connector.SetLink("Level2", nullptr);
}

TEST(Displays, SpectrumsHighestBarIsTheSinesBand) {
    TMMConnector connector;
    TMMSpectrum spectrum;
    connector.SetLink("Spectrum1", &spectrum);
    for (double frequency : {440.0, 2000.0, 4800.0}) {
        spectrum.SetSettings(spectrum.Settings()); // afresh
        PushThrough(connector, StereoSine(8192, frequency, 20000, 20000));
        const std::vector<double> bars = spectrum.Model().Bars();
        // A quarter of the 128 bins below half the sampling rate. A bin is 44100 / 256 = 172.3 Hz
        // wide, so 440 Hz lands nearest to bar 3 at 516.8 Hz, within half a width.
        ASSERT_EQ(bars.size(), 32u); // 256-point transform, lowest quarter
        const int highest = int(std::max_element(bars.begin(), bars.end()) - bars.begin());
        const double width = spectrum.Model().BarFrequency(1);
        EXPECT_NEAR(spectrum.Model().BarFrequency(highest), frequency, width / 2 + 1e-9) << frequency;
        // Full scale reads 0 dB before the gain of 9 dB.
        EXPECT_NEAR(bars[std::size_t(highest)], 20 * std::log10(20000 / 32768.0) + 9, 1.5) << frequency;
    }
    connector.SetLink("Spectrum1", nullptr);
}

TEST(Displays, EqualizerEditorChangesTheBandsItShows) {
    TMMEqualizer eq;
    TMMEqualizerDialog dialog;
    dialog.Equalizer = &eq;
    // Execute returns only when the dialog is closed, so the edits are set up beforehand and run
    // once it is shown; the click on the close button ends Execute.
    TWhenShown edit(&dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Equalizer Editor");
        ASSERT_EQ(dialog.Bands->rowCount(), 16);
        // A decimal comma is accepted: this reads as 4.5.
        dialog.Bands->item(3, 2)->setText("4,5");
        // Text that is no number leaves the band as it was, and the cell goes back to the old
        // value.
        dialog.Bands->item(4, 0)->setText("not a number");
        dialog.Bands->item(5, 3)->setCheckState(Qt::Unchecked);
        Click(&dialog, "CloseButton");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(edit.Fired());
    EXPECT_EQ(eq.Band(3).Gain, 4.5);
    EXPECT_EQ(eq.Band(4), DefaultEqualizerBands()[4]);
    EXPECT_FALSE(eq.Band(5).Enabled);
    EXPECT_EQ(dialog.Bands->item(4, 0)->text(), QString::number(DefaultEqualizerBands()[4].f1, 'g', 6));
}
