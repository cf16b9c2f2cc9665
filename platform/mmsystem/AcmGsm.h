#pragma once
// GSM 6.10 (tag 49) as WAVE files carry it: mono, blocks of 65 bytes holding two frames of
// 160 samples each, through libgsm.

#include "platform/mmsystem/AcmDriver.h"

constexpr int kGsmBlockAlign = 65;
constexpr int kGsmSamplesPerBlock = 320;

TWaveFormatBytes GsmFormat(int rate);

class TAcmGsmDriver : public TAcmDriver {
public:
    std::uint16_t Tag() const override { return WAVE_FORMAT_GSM610; }
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                    bool highQuality) const override;
    std::vector<TWaveFormatBytes> Formats() const override;
};
