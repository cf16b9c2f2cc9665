#pragma once
// The drivers behind the codec layer. Each driver converts between formats it knows (PCM
// and its own tag) and suggests the PCM format its tag decodes to. A codec is one open
// conversion: it takes whole source blocks and appends what they give to an output queue
// that the stream hands out as room allows.

#include "platform/mmsystem/WaveFormatEx.h"

#include <cstdint>
#include <memory>
#include <vector>

// The raw bytes of one wave-format record (18 + cbSize bytes).
using TWaveFormatBytes = std::vector<std::uint8_t>;

class TAcmCodec {
public:
    virtual ~TAcmCodec() = default;
    // Bytes of one source block: conversion consumes whole blocks only, except at the end.
    virtual int SrcBlock() const = 0;
    // The most output one call can make from srcBytes of input (a bound, not an estimate).
    virtual std::int64_t OutputBound(std::int64_t srcBytes) const = 0;
    // Converts bytes (whole source blocks) and appends the result to out.
    virtual void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) = 0;
    // The end of the stream: converts a last partial block (fewer than SrcBlock bytes) as
    // far as it goes and flushes whatever the codec still holds.
    virtual void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) = 0;
    // Forgets all state, ready for a new stream.
    virtual void Reset() = 0;
};

class TAcmDriver {
public:
    virtual ~TAcmDriver() = default;
    // The tag of the driver's own format (1 for the PCM converter).
    virtual std::uint16_t Tag() const = 0;
    // A codec for src to dst, or null when this driver cannot do that conversion.
    virtual std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                            bool highQuality) const = 0;
    // What a source of the driver's tag decodes to (16-bit PCM, same rate and channels);
    // false when the driver does not read src.
    virtual bool SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const;
    // The standard formats of the driver's tag, for the format chooser.
    virtual std::vector<TWaveFormatBytes> Formats() const = 0;
};

// 16-bit PCM at the given rate and channels.
TWaveFormatEx Pcm16(int channels, int rate);
// Whether a record is plain PCM of 8 or 16 bits and 1 or 2 channels at a positive rate.
bool IsPcm816(const TWaveFormatEx& f);
// Whether pcm is the 16-bit PCM side of a codec for coded: the same rate and channels.
bool MatchingPcm16(const TWaveFormatEx& pcm, const TWaveFormatEx& coded);
// The record as bytes, with its extra bytes.
TWaveFormatBytes FormatBytes(const TWaveFormatEx& f);
// Reads a little-endian 16-bit value of a record's extra bytes (0 when absent).
std::uint16_t ExtraWord(const TWaveFormatEx& f, int index);

// The rates every codec offers in the format chooser.
extern const int kAcmStandardRates[7];

// Which drivers the layer uses. Tests put a smaller set in place (or none, for a machine
// without the layer); null restores all drivers.
struct TAcmDriverSet {
    bool Present = true;
    std::vector<const TAcmDriver*> Drivers;
};
void UseAcmDrivers(const TAcmDriverSet* set);
// The drivers in force (empty when the layer is absent).
std::vector<const TAcmDriver*> AcmDrivers();
bool AcmPresent();
