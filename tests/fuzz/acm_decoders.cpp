// The codec layer's decoders on arbitrary format records and data: the first byte gives the
// record's length, the record follows (its cbSize, alignment, coefficients as they come),
// then the coded data, converted in uneven steps into a small destination and drained.

#include "platform/mmsystem/Acm.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t recordSize = data[0];
    if (recordSize < sizeof(TWaveFormatEx) || size < 1 + recordSize)
        return 0;
    std::vector<std::uint8_t> record(data + 1, data + 1 + recordSize);
    auto* src = reinterpret_cast<TWaveFormatEx*>(record.data());
    src->cbSize = std::uint16_t(std::min<std::size_t>(src->cbSize, recordSize - sizeof(TWaveFormatEx)));
    TWaveFormatEx dst = Pcm16(src->nChannels, int(src->nSamplesPerSec));
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, src, &dst, 0) != MMSYSERR_NOERROR)
        return 0;
    std::vector<std::uint8_t> in(data + 1 + recordSize, data + size), out(777);
    TACMStreamHeader h;
    h.pbDst = out.data();
    h.cbDstLength = std::uint32_t(out.size());
    h.pbSrc = in.data();
    acmStreamPrepareHeader(stream, &h);
    std::size_t at = 0, step = 1;
    while (at < in.size()) {
        h.pbSrc = in.data() + at;
        h.cbSrcLength = std::uint32_t(std::min(step, in.size() - at));
        acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
        at += h.cbSrcLengthUsed ? h.cbSrcLengthUsed : h.cbSrcLength;
        step = step * 3 + 1;
    }
    h.cbSrcLength = 0;
    for (int i = 0; i < 100000; ++i) {
        acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_END);
        if (h.cbDstLengthUsed == 0)
            break;
    }
    acmStreamUnprepareHeader(stream, &h);
    acmStreamClose(stream);
    return 0;
}
