#pragma once
// The two ADPCM formats of WAVE files, in their standard block layouts: IMA ADPCM (tag 17)
// and the 7-coefficient ADPCM (tag 2). Each block starts with a header per channel that
// resets the decoder, so every block decodes on its own.

#include "platform/mmsystem/AcmDriver.h"

#include <cstdint>

extern const std::int16_t kImaStepTable[89];
extern const std::int8_t kImaIndexTable[8];

// The standard coefficient pairs of tag 2 and its adaptation table.
extern const std::int16_t kMsAdpcmCoefficients[7][2];
extern const std::int16_t kMsAdpcmAdaptation[16];

// Block size by rate, as WAV writers choose it: 256 bytes per channel up to 11,025 Hz,
// doubling with each doubling of the rate.
int AdpcmBlockAlign(int rate, int channels);
// Samples per block of the two layouts.
int ImaSamplesPerBlock(int blockAlign, int channels);
int MsAdpcmSamplesPerBlock(int blockAlign, int channels);

// The format records, with their extra bytes (samples per block; for tag 2 the pairs).
TWaveFormatBytes ImaAdpcmFormat(int rate, int channels);
TWaveFormatBytes MsAdpcmFormat(int rate, int channels);

// Decodes one tag-2 block, or as much of it as bytes holds, into interleaved 16-bit
// samples: at most maxFrames frames and never more than samplesPerBlock. Coefficient
// indexes refer to coefs (count pairs). Returns the frames written; 0 when the header
// does not fit; -1 when a coefficient index is at or above count.
int MsAdpcmDecodeBlock(const std::uint8_t* block, std::int64_t bytes, int channels, int samplesPerBlock,
                       const std::int16_t (*coefs)[2], int count, std::int16_t* out, int maxFrames);

// Decodes one IMA block (or what bytes holds of it); returns the frames written.
int ImaDecodeBlock(const std::uint8_t* block, std::int64_t bytes, int channels, int samplesPerBlock,
                   std::int16_t* out, int maxFrames);

class TAcmImaDriver : public TAcmDriver {
public:
    std::uint16_t Tag() const override { return WAVE_FORMAT_IMA_ADPCM; }
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                    bool highQuality) const override;
    std::vector<TWaveFormatBytes> Formats() const override;
};

class TAcmMsAdpcmDriver : public TAcmDriver {
public:
    std::uint16_t Tag() const override { return WAVE_FORMAT_ADPCM; }
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                    bool highQuality) const override;
    bool SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const override;
    std::vector<TWaveFormatBytes> Formats() const override;
};

// Whether a tag-2 record holds the standard coefficient set in order, with a samples per
// block that fits its block alignment.
bool IsStandardMsAdpcm(const TWaveFormatEx& f);
