/*
 * Finds a way from one wave format to another through the system's audio codecs and runs data
 * along it. NextHop picks one step at a time, and both CanConvertWaveFormat and AddStages follow
 * it, so the path that was approved is the one that gets opened. A conversion is a row of open
 * streams; Step pushes one chunk through all of them, each stage's output becoming the next one's
 * input. Callers fill the source buffer, convert, and take the last stage's output before the next
 * step overwrites it. ACMConvertFree must end each conversion, since the streams are not closed by
 * destructors.
 */
#include "audio/acm/MMACMSup.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Room for any format record a suggestion may write.
struct alignas(8) TFormatBuffer {
    std::array<std::uint8_t, 1025> Bytes{};
    TWaveFormatEx* Format() { return reinterpret_cast<TWaveFormatEx*>(Bytes.data()); }
};

// Non-real-time streams free the codec from having to keep up with playback. Queries and real
// opens must use the same flags, or a path could be approved that then fails to open.
std::uint32_t OpenFlags(TMMConvertQuality quality) {
    return quality == cqHigh ? ACM_STREAMOPENF_NONREALTIME : 0;
}

// Only asks whether such a stream could be opened; no handle is created.
bool Query(const TWaveFormatEx* src, const TWaveFormatEx* dst, std::uint32_t flags) {
    return acmStreamOpen(nullptr, src, dst, flags | ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
}

enum class THop { None, Direct, Via };

// The next step from src towards dst: a stream straight there, or one to the PCM
// intermediate left in I.
THop NextHop(const TWaveFormatEx* src, const TWaveFormatEx* dst, std::uint32_t flags, TFormatBuffer& I) {
    if (Query(src, dst, flags))
        return THop::Direct;
    I = TFormatBuffer();
    TWaveFormatEx* i = I.Format();
    const std::uint32_t size = std::uint32_t(I.Bytes.size());
    if (src->wFormatTag == WAVE_FORMAT_PCM) {
        // A PCM intermediate serves to reach dst's channels and rate. A PCM source that has both
        // already gains nothing from another one, and stopping here keeps the callers' recursion
        // from going round in circles.
        if (dst->nChannels == src->nChannels && dst->nSamplesPerSec == src->nSamplesPerSec)
            return THop::None;
        i->nChannels = dst->nChannels;
        i->nSamplesPerSec = dst->nSamplesPerSec;
        std::uint32_t suggest = ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC;
        if (acmFormatSuggest(src, i, size, suggest) != MMSYSERR_NOERROR)
            return THop::None;
        if (!Query(i, dst, flags)) {
            // The next codec may not take the suggested sample width, so the other one is tried:
            // 16 becomes 8, anything else becomes 16.
            i->wBitsPerSample = i->wBitsPerSample == 16 ? 8 : 16;
            suggest |= ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
            if (acmFormatSuggest(src, i, size, suggest) != MMSYSERR_NOERROR)
                return THop::None;
        }
    } else {
        i->wFormatTag = WAVE_FORMAT_PCM;
        i->nChannels = dst->nChannels;
        i->nSamplesPerSec = dst->nSamplesPerSec;
        if (acmFormatSuggest(src, i, size,
                             ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                                 ACM_FORMATSUGGESTF_NSAMPLESPERSEC) != MMSYSERR_NOERROR) {
            // The codec may be unable to change channels or rate while decoding. The request is
            // then cleared and repeated for any PCM format, leaving that change to the next hop.
            // Compressed 22050 Hz mono can thus become PCM 22050 mono, then PCM 44100 stereo, then
            // the compressed destination.
            I = TFormatBuffer();
            i->wFormatTag = WAVE_FORMAT_PCM;
            if (acmFormatSuggest(src, i, size, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR)
                return THop::None;
        }
    }
    // A suggestion alone proves nothing; the stream to the intermediate has to pass the query too.
    return Query(src, i, flags) ? THop::Via : THop::None;
}

bool AddStage(TACMConversion& c, const TWaveFormatEx* src, const TWaveFormatEx* dst, std::uint32_t flags) {
    auto stage = std::make_unique<TACMStage>();
    stage->SrcFormat = FormatBytes(*src);
    stage->DstFormat = FormatBytes(*dst);
    if (acmStreamOpen(&stage->Stream, src, dst, flags) != MMSYSERR_NOERROR)
        return false;
    TACMStage* s = stage.get();
    // The stage joins the list as soon as its stream is open, so that if a later call fails,
    // ACMConvertFree still finds the stream and closes it.
    c.Stages.push_back(std::move(stage));
    // The first stage takes a chunk at a time, a later one what the stage before gives;
    // either may hold back up to as much again from its last step.
    const std::uint32_t in = c.Stages.size() == 1
                                 ? std::uint32_t(c.ChunkSize)
                                 : std::uint32_t(c.Stages[c.Stages.size() - 2]->Output.size());
    std::uint32_t out = 0;
    // For a first stage with a chunk of 8192, the output is sized for 16384 input bytes: one chunk
    // kept back plus one new.
    if (acmStreamSize(s->Stream, 2 * in, &out, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        return false;
    s->Input.reserve(2 * std::size_t(in));
    s->Output.resize(out);
    s->Header.pbDst = s->Output.data();
    s->Header.cbDstLength = out;
    // Step overwrites the length fields, so the full sizes are remembered here for ACMConvertFree
    // to restore before unpreparing.
    s->Header.dwSrcUser = 2 * in;
    s->Header.dwDstUser = out;
    return acmStreamPrepareHeader(s->Stream, &s->Header) == MMSYSERR_NOERROR;
}

bool AddStages(TACMConversion& c, const TWaveFormatEx* src, const TWaveFormatEx* dst, std::uint32_t flags) {
    TFormatBuffer I;
    switch (NextHop(src, dst, flags, I)) {
    case THop::Direct:
        return AddStage(c, src, dst, flags);
    case THop::Via:
        // When the intermediate already matches dst, as it can for a PCM destination, the path
        // ends here; otherwise the search goes on from the intermediate.
        return AddStage(c, src, I.Format(), flags) &&
               (!WaveFormatsDiffer(I.Format(), dst) || AddStages(c, I.Format(), dst, flags));
    default:
        return false;
    }
}

// One step through every stage. With end, a stage ends only once the stage before it
// has drained (gave less than its room), so that no stage pads a block mid-stream.
std::int32_t Step(TACMConversion& c, std::int32_t bytes, bool end) {
    c.KeptInput = c.ConsumedWithoutOutput = false;
    std::uint32_t n = std::uint32_t(std::clamp(bytes, 0, c.ChunkSize));
    const std::uint8_t* data = c.SrcBuffer;
    bool ending = end;
    for (auto& stage : c.Stages) {
        TACMStage& s = *stage;
        // New bytes go behind those kept from the last step. With blocks of 256 bytes, 100 kept
        // and 500 new make 600; the codec uses 512, and the remaining 88 move to the front for the
        // next step.
        s.Input.resize(s.Kept + n);
        if (n)
            std::memcpy(s.Input.data() + s.Kept, data, n);
        TACMStreamHeader& h = s.Header;
        h.pbSrc = s.Input.data();
        h.cbSrcLength = std::uint32_t(s.Input.size());
        h.pbDst = s.Output.data();
        h.cbDstLength = std::uint32_t(s.Output.size());
        std::uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN;
        // The end flag is given again while the stage has not drained, or when the stage before it
        // has delivered more bytes.
        if (ending && (!s.Ended || h.cbSrcLength > 0))
            flags |= ACM_STREAMCONVERTF_END;
        if (ending && s.Ended && h.cbSrcLength == 0) { // drained already: nothing to do
            h.cbSrcLengthUsed = h.cbDstLengthUsed = 0;
        } else if (acmStreamConvert(s.Stream, &h, flags) != MMSYSERR_NOERROR) {
            return -1;
        }
        // A completely filled output may mean that more is waiting, so only a shorter one counts
        // as drained. This is why ACMConvertEnd may have to be called several times.
        if (flags & ACM_STREAMCONVERTF_END)
            s.Ended = h.cbDstLengthUsed < h.cbDstLength;
        const std::uint32_t used = std::min(h.cbSrcLengthUsed, h.cbSrcLength);
        s.Kept = h.cbSrcLength - used;
        if (s.Kept) {
            std::memmove(s.Input.data(), s.Input.data() + used, s.Kept);
            c.KeptInput = true;
        }
        if (h.cbDstLengthUsed == 0 && used > 0)
            c.ConsumedWithoutOutput = true;
        n = h.cbDstLengthUsed;
        data = s.Output.data();
        ending = ending && s.Ended;
    }
    // Replaces the counts of the last step, so its output must have been passed on before.
    c.Produced = std::int32_t(n);
    c.HandedOn = 0;
    return c.Produced;
}

} // namespace

const std::uint8_t* TACMConversion::DstBuffer() const {
    return Stages.empty() ? nullptr : Stages.back()->Output.data();
}

// A null on either side counts as no difference. Block size, data rate and extra codec bytes are
// not compared, so records that differ only in those count as equal.
bool WaveFormatsDiffer(const TWaveFormatEx* A, const TWaveFormatEx* B) {
    return A && B &&
           (A->wFormatTag != B->wFormatTag || A->wBitsPerSample != B->wBitsPerSample ||
            A->nChannels != B->nChannels || A->nSamplesPerSec != B->nSamplesPerSec);
}

void SuggestPCMFormat(const TWaveFormatEx* Src, TWaveFormatEx& Dst) {
    Dst = TWaveFormatEx{};
    if (!Src)
        return;
    // 8 and 16 bits are the PCM the chain plays; wider PCM goes through the layer to 16 bits.
    if (Src->wFormatTag == WAVE_FORMAT_PCM && (Src->wBitsPerSample == 8 || Src->wBitsPerSample == 16)) {
        Dst = *Src;
        // Only the fixed part of the record is copied, so it must not announce extra bytes behind
        // it.
        Dst.cbSize = 0;
        return;
    }
    TFormatBuffer I;
    I.Format()->wFormatTag = WAVE_FORMAT_PCM;
    if (acmGetVersion() < 0x02000000u ||
        acmFormatSuggest(Src, I.Format(), std::uint32_t(I.Bytes.size()), ACM_FORMATSUGGESTF_WFORMATTAG) !=
            MMSYSERR_NOERROR ||
        !Query(Src, I.Format(), 0))
        return;
    Dst = *I.Format();
}

bool CanConvertWaveFormat(const TWaveFormatEx* Src, const TWaveFormatEx* Dst, TMMConvertQuality Quality) {
    if (acmGetVersion() < 0x02000000u || !Src)
        return false;
    // A null Dst also ends here with true, because nothing differs from it; ACMConvertCreate
    // refuses it.
    if (!WaveFormatsDiffer(Src, Dst))
        return true;
    TFormatBuffer I;
    switch (NextHop(Src, Dst, OpenFlags(Quality), I)) {
    case THop::Direct:
        return true;
    case THop::Via:
        return !WaveFormatsDiffer(I.Format(), Dst) || CanConvertWaveFormat(I.Format(), Dst, Quality);
    default:
        return false;
    }
}

PACMConversion ACMConvertCreate(const TWaveFormatEx* Src, const TWaveFormatEx* Dst, std::uint8_t* SrcBuffer,
                                TMMConvertQuality Quality, std::int32_t ChunkSize) {
    if (acmGetVersion() < 0x02000000u || !Src || !Dst || ChunkSize <= 0)
        return nullptr;
    auto c = std::make_unique<TACMConversion>();
    const std::int32_t block = std::max<std::int32_t>(1, Src->nBlockAlign);
    // Rounds down to whole source blocks, but never below one: 8192 with blocks of 36 gives 8172,
    // while a block of 10000 makes the chunk 10000. A block size of zero counts as 1.
    c->ChunkSize = std::max(block, ChunkSize - ChunkSize % block);
    if (SrcBuffer) {
        c->SrcBuffer = SrcBuffer;
    } else {
        c->OwnSource.resize(4 * std::size_t(c->ChunkSize));
        c->SrcBuffer = c->OwnSource.data();
    }
    if (!AddStages(*c, Src, Dst, OpenFlags(Quality))) {
        // Some streams may be open already, and only ACMConvertFree closes them; letting the
        // unique_ptr delete the context would leave them open.
        PACMConversion failed = c.release();
        ACMConvertFree(failed);
        return nullptr;
    }
    c->DstSize = std::int32_t(c->Stages.back()->Output.size());
    return c.release();
}

std::int32_t ACMConvert(PACMConversion Conversion, std::int32_t Bytes) {
    return Conversion ? Step(*Conversion, Bytes, false) : -1;
}

std::int32_t ACMConvertEnd(PACMConversion Conversion, std::int32_t Bytes) {
    if (!Conversion)
        return -1;
    const std::int32_t n = Step(*Conversion, Bytes, true);
    if (n == 0) { // nothing more will come: what the stages held back is dropped
        for (auto& s : Conversion->Stages)
            s->Kept = 0;
        Conversion->KeptInput = false;
    }
    return n;
}

void ACMConvertReset(PACMConversion Conversion) {
    if (!Conversion)
        return;
    for (auto& stage : Conversion->Stages) {
        TACMStage& s = *stage;
        s.Kept = 0;
        s.Ended = false;
        s.Header.cbSrcLength = 0;
        // A convert call without input, carrying both start and end flags, makes the codec drop
        // its inner state, so data after a jump does not continue from the old position. Its
        // result is ignored.
        acmStreamConvert(s.Stream, &s.Header, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END);
    }
    Conversion->KeptInput = Conversion->ConsumedWithoutOutput = false;
    Conversion->HandedOn = Conversion->Produced;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. Headers have to be
// unprepared, with the lengths they were prepared with, before their stream is closed.
void ACMConvertFree(PACMConversion& Conversion) {
    if (!Conversion)
        return;
    for (auto& s : Conversion->Stages) {
        if (!s->Stream)
            continue;
        if (s->Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
            s->Header.cbSrcLength = std::uint32_t(s->Header.dwSrcUser);
            s->Header.cbDstLength = std::uint32_t(s->Header.dwDstUser);
            acmStreamUnprepareHeader(s->Stream, &s->Header);
        }
        acmStreamClose(s->Stream);
    }
    delete Conversion;
    Conversion = nullptr;
}
