#pragma once
// What a level meter shows, without the drawing: the peak of one channel over every
// Samples frames, in dB against full scale, from Sensitivity (the floor) up to 0, with
// decay and peak hold. Fed with 16- or 8-bit PCM from the chain's thread; read in the GUI
// thread.

#include "audio/controls/MeterCommon.h"

#include <cstdint>

struct TWaveFormatEx;

struct TLevelSettings {
    TMMChannel Channel = chLeft;
    int Samples = 250;     // frames per measurement
    int Sensitivity = -35; // dB at the bottom of the scale
    bool LogAmp = true;    // dB scale; linear amplitude otherwise
    TMeterDecay Decay;
    int Point1 = 50; // colour changes, in percent of the scale
    int Point2 = 85;
    bool ActiveDoted = true;
    bool InactiveDoted = true;
};

class TLevelModel : public TMeterModel<TLevelSettings> {
public:
    void Feed(const TWaveFormatEx* format, const char* data, std::uint32_t bytes);
    // Time passing without sound: the meter falls as if it measured silence.
    void Idle(int milliseconds);
    void Reset();

    double Level() const; // dB
    double Peak() const;  // dB
    // Where a value in dB stands on the scale, 0 to 1.
    double Position(double db) const;

private:
    // New settings start the meter afresh at its floor.
    void SettingsChanged() override;
    void Measure(double peak);

    TDecayingValue FValue{-35};
    int FCount = 0;   // frames in the measurement so far
    int FLargest = 0; // its largest absolute sample, on a 16-bit scale
    int FRate = 44100;
};
