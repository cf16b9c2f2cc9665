/*
 * Checks tag 2 records, derives their PCM format and decodes their blocks one at a time into the
 * caller's buffer. Both later steps refuse a record that fails the check, so the decoding loop can
 * rely on its block sizes.
 */
#include "audio/acm/MMADPCM.h"

#include "audio/wave/MMPCMSup.h"
#include "platform/mmsystem/AcmAdpcm.h"

#include <algorithm>
#include <vector>

bool IsMSADPCMFormat(const TWaveFormatEx* format) {
    return format && IsStandardMsAdpcm(*format);
}

bool MSADPCMPCMFormat(const TWaveFormatEx* adpcm, TWaveFormatEx& pcm, int Bits) {
    if (!IsMSADPCMFormat(adpcm))
        return false;
    BuildPCMWaveFormat(&pcm, Bits <= 0 ? 16 : Bits, adpcm->nChannels, int(adpcm->nSamplesPerSec));
    return true;
}

std::int64_t MSADPCMDecode(const TWaveFormatEx* adpcm, const TWaveFormatEx* pcm, const void* src,
                           std::int64_t srcBytes, void* dst, std::int64_t dstCapacity) {
    if (!IsMSADPCMFormat(adpcm) || !pcm || !src || !dst)
        return 0;
    const int ch = adpcm->nChannels, align = adpcm->nBlockAlign;
    const int spb = ExtraWord(*adpcm, 0);
    const bool eight = pcm->wBitsPerSample == 8;
    const int frameBytes = ch * (eight ? 1 : 2);
    // One block of 16-bit samples, needed only for 8-bit output; 16-bit output is decoded straight
    // into the destination.
    std::vector<std::int16_t> scratch(eight ? std::size_t(spb) * ch : 0);
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    std::int64_t written = 0;
    for (std::int64_t at = 0; at < srcBytes; at += align) {
        // Counted in frames, at most one block: 1000 bytes left for 16-bit stereo are 250 frames.
        // Less than one whole frame ends the loop, which keeps the writes within dstCapacity.
        const int room = int(std::min<std::int64_t>((dstCapacity - written) / frameBytes, spb));
        if (room < 1)
            break;
        std::int16_t* samples = eight ? scratch.data() : reinterpret_cast<std::int16_t*>(out + written);
        const int frames = MsAdpcmDecodeBlock(in + at, std::min<std::int64_t>(align, srcBytes - at), ch, spb,
                                              kMsAdpcmCoefficients, 7, samples, room);
        if (frames <= 0)
            break;
        if (eight)
            PCMConvertBits(8, out + written, 16, std::int64_t(frames) * ch * 2, samples);
        written += std::int64_t(frames) * frameBytes;
    }
    return written;
}
