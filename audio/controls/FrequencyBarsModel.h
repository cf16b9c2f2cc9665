#pragma once
// What the spectrum display shows, without the drawing: every FFTLength frames of the
// chosen channel (both: their mean) are windowed and transformed by the chain's FFT; the
// lowest 1/FrequencyScale of the bins become the bars, in dB against a full-scale sine plus
// Gain, each with decay and peak hold. Fed from the chain's thread, read in the GUI thread.

#include "audio/controls/MeterCommon.h"

#include <cstdint>
#include <vector>

struct TWaveFormatEx;

enum TMMSpectrumKind { skDots, skBars, skLines, skPeaks, skScroll, skVLines };

struct TSpectrumSettings {
    int FFTLength = 256; // 8 to 512, a power of two
    TMMChannel Channel = chBoth;
    bool Stereo = true;     // the mode; mono and stereo sound both show one set of bars
    int FrequencyScale = 4; // the bars cover the lowest 1/FrequencyScale of the bins
    bool LogAmp = true;     // dB scale; linear magnitude otherwise
    bool LogFreq = false;   // bars placed on a logarithmic frequency scale
    int Gain = 9;           // dB added to every bar
    TMeterDecay Decay{7, dmStepUp, 7, 7};
    int Point1 = 70; // colour changes, in percent of the height
    int Point2 = 85;
    int RefFrequency = 1000; // marked on the grid
    int SampleRate = 44100;  // for sound that comes without a rate
    TMMSpectrumKind Kind = skBars;
    bool ActiveDoted = true;
    bool InactiveDoted = false;
    bool DrawGrid = true;
    bool DrawInactive = false;
    bool DisplayPeak = true;    // the peak marks
    bool DrawAmpScale = false;  // dB figures at the grid's lines
    bool DrawFreqScale = false; // frequencies along the bottom
};

class TSpectrumModel : public TMeterModel<TSpectrumSettings> {
public:
    // The bottom of the dB scale.
    static constexpr double Floor = -60;

    TSpectrumModel() { Restart(); }

    void Feed(const TWaveFormatEx* format, const char* data, std::uint32_t bytes);
    // Time passing without sound: the bars fall as if they measured silence.
    void Idle(int milliseconds);
    void Reset();

    int BarCount() const;
    // dB (Floor when quiet), and the peaks.
    std::vector<double> Bars() const;
    std::vector<double> Peaks() const;
    // The centre frequency of a bar at the sound's rate.
    double BarFrequency(int bar) const;
    // Where a value in dB stands on the scale, 0 to 1.
    double Position(double db) const;

private:
    // New settings start the display afresh.
    void SettingsChanged() override;
    void Restart();
    void Measure();

    std::vector<TDecayingValue> FBars;
    std::vector<float> FFrame;
    int FRate = 44100;
};
