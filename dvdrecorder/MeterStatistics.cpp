/*
 * Keeps running maxima of a peak detector's readings and formats them as five status texts.
 * Trigger clears the maxima when due, merges the current block into them and hands them to Texts.
 * WidestTexts goes through the same formatting, so its widths match what Trigger shows.
 */
#include "dvdrecorder/MeterStatistics.h"

#include "audio/chain/MMPeakDetect.h"

#include <cmath>

TMeterStatistics::TPanels TMeterStatistics::IdleTexts() {
    return {QStringLiteral("Max Frequency: ---"), QStringLiteral("Max Amplitude: ---"),
            QStringLiteral("Resolution: ---"), QStringLiteral("Amp. at 1000Hz: ---"),
            QStringLiteral("Total Peak: ---")};
}

QString TMeterStatistics::DecibelText(double value) {
    // The logarithm of zero has no finite value, so silence gets its own text. Otherwise 32768
    // gives 0.00 dB and 16384 gives -6.02 dB.
    if (value == 0)
        return QStringLiteral("-Inf dB");
    return QString::asprintf("%2.*f", 2, 20 * std::log10(std::abs(value) / 32768)) + QStringLiteral(" dB");
}

TMeterStatistics::TPanels TMeterStatistics::Trigger(const TMMPeakDetect& detector) {
    // The counter rises before the test, so call 250 clears the maxima and then measures its own
    // block into them.
    if (++Counter % 250 == 0) {
        PeakBin = 0;
        LargestAmplitude = Largest1000 = LargestPeak = 0;
    }
    // The first bin of the block's largest amplitude.
    int bin = 0;
    double amplitude = 0;
    for (int i = 0; i < detector.Bins(); ++i)
        if (const double a = detector.BinAmplitude(i); a > amplitude) {
            amplitude = a;
            bin = i;
        }
    // PeakBin moves only together with a strictly larger amplitude, so the frequency shown belongs
    // to the amplitude shown; a tie keeps the earlier bin.
    if (amplitude > LargestAmplitude) {
        LargestAmplitude = amplitude;
        PeakBin = bin;
    }
    Largest1000 = std::max(Largest1000, detector.BinAmplitude(detector.FrequencyBin(1000)));
    LargestPeak = std::max(LargestPeak, double(detector.TotalPeak()));
    const double resolution = detector.Resolution();
    // Bins count from 0, but the frequency is taken from the bin plus one: at a resolution of 10
    // Hz, PeakBin 4 shows 50.00 Hz.
    return Texts(resolution * (PeakBin + 1), LargestAmplitude, resolution, Largest1000, LargestPeak);
}

TMeterStatistics::TPanels TMeterStatistics::Texts(double frequency, double amplitude, double resolution,
                                                  double at1000, double peak) {
    return {QStringLiteral("Max Frequency: ") + QString::asprintf("%2.2f Hz", frequency),
            QStringLiteral("Max Amplitude: ") + DecibelText(amplitude),
            QStringLiteral("Resolution: ") + QString::asprintf("%2.2f Hz", resolution),
            QStringLiteral("Amp. at 1000Hz: ") + DecibelText(at1000),
            QStringLiteral("Total Peak: ") + DecibelText(peak)};
}

TMeterStatistics::TPanels TMeterStatistics::WidestTexts() {
    // The highest frequency of CD audio, and the faintest level of 16-bit samples.
    return Texts(22050, 1, 22050, 1, 1);
}
