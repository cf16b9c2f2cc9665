#pragma once
// The wave-format record every audio component carries, its size and copy rules, its
// names and one-line text, and the conversions between bytes, samples and milliseconds.
// All sizes and positions are 64-bit: a recording passes 2 GiB after a few hours.

#include "platform/mmsystem/WaveFormatEx.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// A heap copy of a record with its extra bytes; frees itself.
struct TWaveFormatFree {
    void operator()(TWaveFormatEx* p) const;
};
using TWaveFormatPtr = std::unique_ptr<TWaveFormatEx, TWaveFormatFree>;

// 0 for no record, 18 for PCM whatever its cbSize says, 18 + cbSize otherwise.
int SizeOfWaveFormat(const TWaveFormatEx* format);
// A zero-filled copy of SizeOfWaveFormat bytes (a PCM copy gets cbSize 0); empty for none.
TWaveFormatPtr CopyWaveFormat(const TWaveFormatEx* format);
// A copy made from raw "fmt " bytes: null when fewer than 16 bytes; a cbSize beyond the
// bytes present is cut down to them.
TWaveFormatPtr WaveFormatFromBytes(const void* data, std::int64_t size);
// Whether two records hold the same bytes (both absent counts as equal).
bool SameWaveFormat(const TWaveFormatEx* a, const TWaveFormatEx* b);

// One row of the format-name table.
struct TStrFormat {
    const char* Name;
    std::uint16_t FormatTag;
};
extern const TStrFormat WaveFormatNames[38];

// The name of the first table row with the record's tag; "Unknown" otherwise.
QString GetWaveFormatName(const TWaveFormatEx* format);
// "44.100 kHz, 16 Bit, Stereo"; "Unknown" without a record (or with no rate or channels).
QString GetWaveFormatText(const TWaveFormatEx* format);

// The separators of the format text come from the user's locale; tests put their own source
// in place (nullptr restores the locale).
struct TWaveSeparators {
    QChar List;
    QChar Decimal;
};
void SetWaveSeparatorSource(std::function<TWaveSeparators()> source);

// a * b / c rounded half away from zero (for positive operands); 0 when c is 0. The
// product is exact for any 64-bit operands.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);

std::int64_t WaveBytesToSamples(const TWaveFormatEx* format, std::int64_t bytes);
std::int64_t WaveBytesToTime(const TWaveFormatEx* format, std::int64_t bytes);
// Rounded up to whole blocks.
std::int64_t WaveSamplesToBytes(const TWaveFormatEx* format, std::int64_t samples);
std::int64_t WaveSamplesToTime(const TWaveFormatEx* format, std::int64_t samples);
std::int64_t WaveTimeToSamples(const TWaveFormatEx* format, std::int64_t ms);
// Rounded up to whole blocks.
std::int64_t WaveTimeToBytes(const TWaveFormatEx* format, std::int64_t ms);
