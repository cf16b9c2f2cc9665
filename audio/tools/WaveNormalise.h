#pragma once
// Evens out a PCM WAVE file: its loudest sample is brought to full scale (32,767 for 16-bit
// data, a distance of 127 from 128 for 8-bit data) and every sample scaled by the same factor,
// rounded to the nearest integer with ties to even. The scaled data is written to a ".TMP"
// file beside the WAV that then replaces it, so the WAV is changed whole or not at all.

#include <QString>
#include <functional>

enum TNormaliseOutcome {
    noNotPCM,    // not PCM data: left as it is
    noUnchanged, // already at full scale, or silent
    noScaled
};

struct TNormaliseResult {
    TNormaliseOutcome Outcome = noNotPCM;
    // The raw peak sample (signed for 16-bit, the unsigned byte for 8-bit data).
    int Peak = 0;
    double Factor = 1.0;
};

// Told the percentage of the data done; scaling is false for the peak pass, true for the
// pass that writes the scaled data.
using TNormaliseProgress = std::function<void(bool scaling, int percent)>;

// Throws EMMError (with the reason) when the file is missing or cannot be read or the result written;
// the WAV is then unchanged and no ".TMP" file is left.
TNormaliseResult NormaliseWave(const QString& path, const TNormaliseProgress& progress = {});
