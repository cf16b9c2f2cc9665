// The equalizer's ini reader on arbitrary bytes: a section it takes has a usable length
// and a bounded band count, and what it took written back reads back the same.

#include "audio/chain/MMEqualizerIni.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    TMMEQPreset preset;
    if (!ReadEqualizerSection(text, "QUARVELX", preset))
        return 0;
    if (preset.FFTLength <= 0 || preset.Bands.size() > std::size_t(MaxEqualizerBands))
        __builtin_trap();
    for (const TMMEQBand& b : preset.Bands)
        if (!std::isfinite(b.f1) || !std::isfinite(b.f2) || !std::isfinite(b.Gain))
            __builtin_trap();
    TMMEQPreset again;
    const QByteArray written =
        ReplaceEqualizerSection(text, "QUARVELX", EqualizerSectionText("QUARVELX", preset));
    if (!ReadEqualizerSection(written, "QUARVELX", again) || again.FFTLength != preset.FFTLength ||
        again.Bands.size() != preset.Bands.size())
        __builtin_trap();
    // Numbers are written with 15 significant digits.
    auto near = [](double a, double b) { return std::abs(a - b) <= 1e-13 * std::max(std::abs(a), 1.0); };
    for (std::size_t i = 0; i < preset.Bands.size(); ++i) {
        const TMMEQBand &a = preset.Bands[i], &b = again.Bands[i];
        if (!near(a.f1, b.f1) || !near(a.f2, b.f2) || !near(a.Gain, b.Gain) || a.Enabled != b.Enabled)
            __builtin_trap();
    }
    return 0;
}
