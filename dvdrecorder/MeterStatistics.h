#pragma once
// The statistics of the recorder's status bar, taken at every trigger of the meter
// connector from its peak detector: the frequency with the largest amplitude, that
// amplitude, the detector's resolution, the largest amplitude at 1,000 Hz and the
// largest total peak. They accumulate from the start and start afresh every 250 triggers.

#include <QString>
#include <array>

class TMMPeakDetect;

class TMeterStatistics {
public:
    using TPanels = std::array<QString, 5>;
    // The panels' texts before anything was measured.
    static TPanels IdleTexts();
    // The widest texts the panels can show.
    static TPanels WidestTexts();
    // "-Inf dB" for 0, else 20 log10(|v| / 32,768) with two decimals, then " dB".
    static QString DecibelText(double value);

    // One trigger: measures the detector and answers the five panels' texts.
    TPanels Trigger(const TMMPeakDetect& detector);

    int Counter = 0;
    int PeakBin = 0;
    double LargestAmplitude = 0;
    double Largest1000 = 0;
    double LargestPeak = 0;

private:
    static TPanels Texts(double frequency, double amplitude, double resolution, double at1000, double peak);
};
