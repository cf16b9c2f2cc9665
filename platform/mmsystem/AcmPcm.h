#pragma once
// The PCM converter driver: changes the bits (8/16), the channels (1/2) and the rate
// (8,000 to 96,000 Hz, through libsoxr). It also reads PCM of 24 and 32 bits and the
// extensible record with a PCM sub-format, which it suggests as 16-bit PCM.

#include "platform/mmsystem/AcmDriver.h"

enum TAcmPcmCaps : unsigned { pcBits = 1, pcChannels = 2, pcRate = 4, pcAll = 7 };

class TAcmPcmDriver : public TAcmDriver {
public:
    // A driver that changes only what caps allow (tests build narrower ones).
    explicit TAcmPcmDriver(unsigned caps = pcAll) : FCaps(caps) {}
    std::uint16_t Tag() const override { return WAVE_FORMAT_PCM; }
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                    bool highQuality) const override;
    bool SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const override;
    std::vector<TWaveFormatBytes> Formats() const override;

private:
    unsigned FCaps;
};

// The sample layout of a PCM source the driver reads: bits 8, 16, 24 or 32, 1 or 2
// channels; false for anything else.
bool PcmSourceLayout(const TWaveFormatEx& f, int& bits, int& channels);
