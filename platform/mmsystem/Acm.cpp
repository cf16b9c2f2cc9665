/*
 * Turns a pair of wave formats into a working conversion by asking the drivers of AcmDrivers() in
 * turn and keeping the first codec offered. A stream owns that codec together with a queue of
 * converted bytes. acmStreamConvert pushes source bytes through the codec into the queue, then
 * copies out as much as the destination holds, so output that does not fit waits for a later call.
 * Headers have to be prepared before they are converted, and acmStreamClose frees the stream.
 */
#include "platform/mmsystem/Acm.h"

#include <algorithm>
#include <cstring>

struct TAcmStream {
    std::unique_ptr<TAcmCodec> Codec;
    std::vector<std::uint8_t> Pending; // converted, not yet handed out
    // Bytes before this offset are already delivered; they are erased when the next input arrives,
    // not at delivery.
    std::size_t PendingAt = 0;
    bool Ended = false; // the end flag has flushed the codec
};

namespace {

std::unique_ptr<TAcmCodec> OpenCodec(const TWaveFormatEx& src, const TWaveFormatEx& dst, bool high) {
    for (const TAcmDriver* d : AcmDrivers())
        if (auto codec = d->Open(src, dst, high))
            return codec;
    return nullptr;
}

// Builds a real codec and drops it at once, so a query meets the same checks as an open.
bool CanOpen(const TWaveFormatEx& src, const TWaveFormatEx& dst) {
    return OpenCodec(src, dst, false) != nullptr;
}

// The PCM a source decodes to, as the driver of its tag says.
bool DecodedPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) {
    for (const TAcmDriver* d : AcmDrivers())
        if (d->SuggestPCM(src, pcm))
            return true;
    return false;
}

} // namespace

std::uint32_t acmGetVersion() {
    return AcmPresent() ? 0x02000000u : 0u;
}

MMRESULT acmFormatSuggest(const TWaveFormatEx* src, TWaveFormatEx* dst, std::uint32_t cbDst,
                          std::uint32_t flags) {
    if (!AcmPresent())
        return MMSYSERR_NODRIVER;
    if (!src || !dst || cbDst < sizeof(TWaveFormatEx))
        return MMSYSERR_INVALPARAM;
    if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && dst->wFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    // Kept apart from dst, which still holds the caller's wanted values and is written only on
    // success.
    TWaveFormatEx pcm{};
    if (!DecodedPCM(*src, pcm))
        return ACMERR_NOTPOSSIBLE;
    if (flags & ACM_FORMATSUGGESTF_NCHANNELS)
        pcm.nChannels = dst->nChannels;
    if (flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC)
        pcm.nSamplesPerSec = dst->nSamplesPerSec;
    if (flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE)
        pcm.wBitsPerSample = dst->wBitsPerSample;
    // Both follow from the fields above, which may just have been replaced: 16 bits and 2 channels
    // give 4 bytes, at 44100 Hz 176400 bytes per second.
    pcm.nBlockAlign = std::uint16_t(pcm.wBitsPerSample / 8 * pcm.nChannels);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    // The replaced fields may ask for a rate or channel count that no driver converts to, hence
    // the trial open.
    if (!IsPcm816(pcm) || !CanOpen(*src, pcm))
        return ACMERR_NOTPOSSIBLE;
    *dst = pcm;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, const TWaveFormatEx* src, const TWaveFormatEx* dst,
                       std::uint32_t flags) {
    // Cleared before the checks, so that a failed open leaves a null handle.
    if (stream)
        *stream = nullptr;
    if (!AcmPresent())
        return MMSYSERR_NODRIVER;
    if (!src || !dst || (!stream && !(flags & ACM_STREAMOPENF_QUERY)))
        return MMSYSERR_INVALPARAM;
    auto codec = OpenCodec(*src, *dst, flags & ACM_STREAMOPENF_NONREALTIME);
    if (!codec)
        return ACMERR_NOTPOSSIBLE;
    if (flags & ACM_STREAMOPENF_QUERY)
        return MMSYSERR_NOERROR;
    *stream = new TAcmStream();
    (*stream)->Codec = std::move(codec);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    // Frees the codec and whatever output was not fetched.
    delete stream;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, std::uint32_t input, std::uint32_t* output, std::uint32_t flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!output)
        return MMSYSERR_INVALPARAM;
    if (flags != ACM_STREAMSIZEF_SOURCE)
        return MMSYSERR_INVALFLAG;
    const std::int64_t bound = stream->Codec->OutputBound(input);
    *output = std::uint32_t(std::clamp<std::int64_t>(bound, 1, 0xFFFFFFFF));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, TACMStreamHeader* header) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || header->cbStruct < sizeof(TACMStreamHeader) || (header->cbSrcLength && !header->pbSrc) ||
        (header->cbDstLength && !header->pbDst))
        return MMSYSERR_INVALPARAM;
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, TACMStreamHeader* header) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, TACMStreamHeader* header, std::uint32_t flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    TAcmStream& s = *stream;
    TAcmCodec& codec = *s.Codec;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    header->cbSrcLengthUsed = header->cbDstLengthUsed = 0;
    const std::uint32_t n = header->cbSrcLength;
    const bool end = flags & ACM_STREAMCONVERTF_END;
    // A reset also throws away output not yet fetched.
    if ((flags & ACM_STREAMCONVERTF_START) && end && n == 0) {
        codec.Reset();
        s.Pending.clear();
        s.PendingAt = 0;
        s.Ended = false;
    } else if (n > 0 || (end && !s.Ended)) {
        if (s.Ended) { // a new stream after the last one ended
            codec.Reset();
            s.Ended = false;
        }
        // Undelivered bytes move to the front and stay ahead of what the codec appends next.
        s.Pending.erase(s.Pending.begin(), s.Pending.begin() + std::ptrdiff_t(s.PendingAt));
        s.PendingAt = 0;
        // With blocks of 1024 bytes and 2500 offered, 2048 are converted and 452 are left for the
        // caller to offer again; with the end flag Finish takes those 452 as well. The floor of 1
        // keeps the remainder from dividing by zero.
        const std::uint32_t block = std::uint32_t(std::max(1, codec.SrcBlock()));
        const std::uint32_t whole = n - n % block;
        codec.Process(header->pbSrc, whole, s.Pending);
        header->cbSrcLengthUsed = whole;
        if (end) {
            codec.Finish(header->pbSrc + whole, n - whole, s.Pending);
            header->cbSrcLengthUsed = n;
            // Further end calls without input now skip the codec and only empty the queue.
            s.Ended = true;
        }
    }
    const std::size_t give = std::min<std::size_t>(s.Pending.size() - s.PendingAt, header->cbDstLength);
    // Nothing to give may mean null pointers, which memcpy must not get even for zero bytes.
    if (give)
        std::memcpy(header->pbDst, s.Pending.data() + s.PendingAt, give);
    s.PendingAt += give;
    header->cbDstLengthUsed = std::uint32_t(give);
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

std::vector<std::uint16_t> acmFormatTags() {
    std::vector<std::uint16_t> tags;
    for (const TAcmDriver* d : AcmDrivers())
        if (std::find(tags.begin(), tags.end(), d->Tag()) == tags.end())
            tags.push_back(d->Tag());
    return tags;
}

std::vector<TWaveFormatBytes> acmFormatEnum(std::uint16_t tag, const TWaveFormatEx* source) {
    std::vector<TWaveFormatBytes> formats;
    for (const TAcmDriver* d : AcmDrivers()) {
        if (d->Tag() != tag)
            continue;
        for (TWaveFormatBytes& bytes : d->Formats()) {
            const auto& f = *reinterpret_cast<const TWaveFormatEx*>(bytes.data());
            // The halfway format for a compressed source: decode to this PCM, then encode to f.
            const TWaveFormatEx pcm = Pcm16(f.nChannels, int(f.nSamplesPerSec));
            if (!source || CanOpen(*source, f) || (CanOpen(*source, pcm) && CanOpen(pcm, f)))
                formats.push_back(std::move(bytes));
        }
        // The first driver with the tag answers alone.
        break;
    }
    return formats;
}
