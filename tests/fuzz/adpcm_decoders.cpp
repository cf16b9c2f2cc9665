// The ADPCM decoders of WAVE files on arbitrary records and data: the first byte gives the
// tag-2 record's length (record as it comes: alignment, samples per block, pairs), the rest
// is data, decoded into an exactly sized destination and through the step-table decoders
// in uneven pieces.

#include "audio/acm/MMADPCM.h"
#include "audio/acm/MMAntex.h"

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
    auto* adpcm = reinterpret_cast<TWaveFormatEx*>(record.data());
    adpcm->cbSize = std::uint16_t(std::min<std::size_t>(adpcm->cbSize, recordSize - sizeof(TWaveFormatEx)));
    const std::uint8_t* in = data + 1 + recordSize;
    const std::int64_t bytes = std::int64_t(size - 1 - recordSize);
    for (int bits : {16, 8}) {
        TWaveFormatEx pcm{};
        if (!MSADPCMPCMFormat(adpcm, pcm, bits))
            break;
        // A destination of exactly the size asked for, so that ASan sees any write past it.
        const std::int64_t capacity = (bytes * 7) % 50000;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity));
        MSADPCMDecode(adpcm, &pcm, in, bytes, out.data(), capacity);
    }
    TStepADPCMStates states;
    std::vector<std::int16_t> out(std::size_t(bytes) * 2 + 4);
    std::int64_t at = 0, step = 1;
    while (at < bytes) {
        const std::int64_t n = std::min(step, bytes - at);
        StepADPCMDecodeMono(states.Left, n, out.data(), in + at);
        StepADPCMDecodeStereo(states, n, out.data(), in + at);
        DVIADPCMDecodeMono(states.Right, n, out.data(), in + at);
        DVIADPCMDecodeStereo(states, n, out.data(), in + at);
        at += n;
        step = step * 2 + 1;
    }
    return 0;
}
