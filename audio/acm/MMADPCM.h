#pragma once
// Decoding the 7-coefficient ADPCM of WAVE files (tag 2) to PCM.

#include "audio/wave/WaveFormat.h"

#include <cstdint>

// Tag 2, 4 bits, 1 or 2 channels, the 7 standard coefficient pairs, and a samples per
// block that fits the block alignment.
bool IsMSADPCMFormat(const TWaveFormatEx* format);
// For a valid record: PCM of Bits bits (16 when Bits <= 0) at its channels and rate.
bool MSADPCMPCMFormat(const TWaveFormatEx* adpcm, TWaveFormatEx& pcm, int Bits);
// Decodes whole blocks, stepping by the block alignment; a last block cut short decodes
// as far as it goes. A coefficient index beyond the pairs stops decoding. 8-bit output is
// (s div 256) + 128. Never writes more than dstCapacity bytes; returns the bytes written.
std::int64_t MSADPCMDecode(const TWaveFormatEx* adpcm, const TWaveFormatEx* pcm, const void* src,
                           std::int64_t srcBytes, void* dst, std::int64_t dstCapacity);
