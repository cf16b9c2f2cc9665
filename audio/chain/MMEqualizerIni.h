#pragma once
// The equalizer's settings as ini text: one section "EQ." + name holding "FFTLen",
// "Samplerate", "Window", "Bands" and per band n "Band<n> f1", "Band<n> f2", "Band<n> Gain"
// and "Band<n> Enabled". Numbers are written with the locale's decimal separator and read
// with ",", "." or ";" as one. As in any ini file, names of sections and keys match
// without regard to case, the first of two equal keys counts, and a value that is missing
// or no number reads as its default (0; true for Enabled).

#include <QByteArray>
#include <QString>
#include <vector>

// One band: f1 the centre and f2 the width in Hz, the gain in dB.
struct TMMEQBand {
    double f1 = 0;
    double f2 = 0;
    double Gain = 0;
    bool Enabled = true;
    bool operator==(const TMMEQBand&) const = default;
};

struct TMMEQPreset {
    int FFTLength = 0;
    int SampleRate = 0;
    int Window = 0;
    std::vector<TMMEQBand> Bands;
};

// Band counts above this are read as this many.
constexpr int MaxEqualizerBands = 1024;

// Reads the section "EQ." + name from ini text. False when there is no such section or
// its "FFTLen" is missing or not above 0 (the preset is then left as it was).
bool ReadEqualizerSection(const QByteArray& text, const QString& name, TMMEQPreset& preset);
// The section "EQ." + name, header included, with the decimal separator of QLocale().
QByteArray EqualizerSectionText(const QString& name, const TMMEQPreset& preset);
// The ini text with the section (its text made by EqualizerSectionText) in place of the
// one of the same name, or appended; every other line kept as it was.
QByteArray ReplaceEqualizerSection(const QByteArray& text, const QString& name, const QByteArray& section);
