#pragma once
// What the level meters and the spectrum share: reading the sound they are fed, and how a
// display value in dB follows its measurements (it rises at once, falls by the decay mode,
// and keeps a peak that holds for a while and then sinks; one step is one measurement).

#include <cstddef>
#include <mutex>

struct TWaveFormatEx;

// Whether a display reads the format: 8- or 16-bit PCM.
bool DisplayableFormat(const TWaveFormatEx* format);
// Sample index (frame * channels + channel) of 8- or 16-bit PCM, from -1 to 1.
float PcmValue(const char* data, std::size_t index, int bytesPerSample);

enum TMMDecayMode { dmNone, dmStepUp, dmExponential, dmUniform };
enum TMMChannel { chBoth, chLeft, chRight };

struct TMeterDecay {
    int Decay = 7; // how fast the value falls (see Step)
    TMMDecayMode Mode = dmStepUp;
    int PeakDelay = 20; // steps the peak holds
    int PeakSpeed = 1;  // how fast the peak then sinks; 0 holds it until it is passed
};

class TDecayingValue {
public:
    explicit TDecayingValue(double floor = -35) { Reset(floor); }
    void Reset(double floor);
    // One measurement (dB); values below the floor count as the floor.
    void Step(double db, const TMeterDecay& decay);
    double Value() const { return FValue; }
    double Peak() const { return FPeak; }

private:
    double FFloor = -35;
    double FValue = -35;
    double FPeak = -35;
    int FHold = 0;
};

// The settings of a meter's model: read by the GUI thread, and set from it while the
// chain's thread feeds the model; both under the model's lock.
template <class TSettings> class TMeterModel {
public:
    virtual ~TMeterModel() = default;
    TSettings Settings() const {
        std::lock_guard lock(FLock);
        return FSettings;
    }
    void SetSettings(const TSettings& value) {
        std::lock_guard lock(FLock);
        FSettings = value;
        SettingsChanged();
    }

protected:
    // Under the lock: the new settings are put into range and the meter starts afresh.
    virtual void SettingsChanged() = 0;

    mutable std::mutex FLock;
    TSettings FSettings;
};
