#include "audio/controls/MeterDecay.h"

#include <algorithm>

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
