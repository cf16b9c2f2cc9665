/*
 * Reads PCM samples as fractions of full scale and smooths a run of dB measurements into a falling
 * value and a held peak. Step settles the value first, because the peak is then compared with the
 * result.
 */
#include "audio/controls/MeterCommon.h"

#include "audio/wave/WaveFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool DisplayableFormat(const TWaveFormatEx* format) {
    return format && format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels >= 1 &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16);
}

float PcmValue(const char* data, std::size_t index, int bytesPerSample) {
    // 8-bit PCM is unsigned with silence at 128, so 0 gives -1 and 192 gives 0.5.
    if (bytesPerSample == 1)
        return (int(std::uint8_t(data[index])) - 128) / 128.0f;
    std::int16_t s;
    std::memcpy(&s, data + 2 * index, 2);
    return s / 32768.0f;
}

void TDecayingValue::Reset(double floor) {
    FFloor = FValue = FPeak = floor;
    FHold = 0;
}

void TDecayingValue::Step(double db, const TMeterDecay& decay) {
    const double value = std::max(db, FFloor);
    if (value >= FValue) {
        FValue = value;
    } else {
        switch (decay.Mode) {
        case dmNone:
            FValue = value;
            break;
        case dmStepUp: // a tenth of a dB per unit of decay
            FValue = std::max(value, FValue - 0.1 * std::max(decay.Decay, 1));
            break;
        case dmExponential: // a share of the distance, smaller as the decay grows
            // With Decay 7 an eighth of the distance goes each step: from 0 towards -16 the value
            // drops to -2, then to -3.75.
            FValue += (value - FValue) / (1 + std::max(decay.Decay, 0));
            break;
        case dmUniform: // the same pace whatever the decay
            FValue = std::max(value, FValue - 0.5);
            break;
        }
    }
    if (FValue >= FPeak) {
        FPeak = FValue;
        FHold = decay.PeakDelay;
    } else if (FHold > 0) {
        --FHold;
    } else {
        FPeak = std::max(FValue, FPeak - 0.25 * std::max(decay.PeakSpeed, 0));
    }
}
