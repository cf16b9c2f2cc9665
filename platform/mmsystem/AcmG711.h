#pragma once
// G.711 A-law (tag 6) and µ-law (tag 7): one byte per sample, to and from 16-bit PCM.

#include "platform/mmsystem/AcmDriver.h"

std::uint8_t LinearToALaw(int sample);
int ALawToLinear(std::uint8_t code);
std::uint8_t LinearToMuLaw(int sample);
int MuLawToLinear(std::uint8_t code);

class TAcmG711Driver : public TAcmDriver {
public:
    explicit TAcmG711Driver(std::uint16_t tag) : FTag(tag) {}
    std::uint16_t Tag() const override { return FTag; }
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                    bool highQuality) const override;
    std::vector<TWaveFormatBytes> Formats() const override;

private:
    std::uint16_t FTag;
};
