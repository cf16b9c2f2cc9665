#pragma once
// The codec layer the converters call to change wave formats: format suggestion, streams
// opened for a query or for real, and synchronous conversion of whole blocks, over the
// drivers of AcmDriver.h. Also the listing of formats for a format chooser.

#include "platform/mmsystem/AcmDriver.h"

#include <cstdint>
#include <vector>

using MMRESULT = std::uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr std::uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;

constexpr std::uint32_t ACM_STREAMOPENF_QUERY = 0x00000001;
constexpr std::uint32_t ACM_STREAMOPENF_NONREALTIME = 0x00000004;
constexpr std::uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;

constexpr std::uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr std::uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
constexpr std::uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

constexpr std::uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr std::uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

// One conversion request: the source bytes offered and used, the destination room and the
// bytes written. The user words are the caller's.
struct TACMStreamHeader {
    std::uint32_t cbStruct = sizeof(TACMStreamHeader);
    std::uint32_t fdwStatus = 0;
    std::uintptr_t dwUser = 0;
    std::uint8_t* pbSrc = nullptr;
    std::uint32_t cbSrcLength = 0;
    std::uint32_t cbSrcLengthUsed = 0;
    std::uintptr_t dwSrcUser = 0;
    std::uint8_t* pbDst = nullptr;
    std::uint32_t cbDstLength = 0;
    std::uint32_t cbDstLengthUsed = 0;
    std::uintptr_t dwDstUser = 0;
};

struct TAcmStream;
using HACMSTREAM = TAcmStream*;

// 0x02000000 (version 2.0) while the layer is present, else 0.
std::uint32_t acmGetVersion();

// Fills dst (room for cbDst bytes) with a PCM format that src converts to: the fields named
// by the flags are taken from dst as given, the others from src (16 bits for a source that
// is not 8-bit PCM).
MMRESULT acmFormatSuggest(const TWaveFormatEx* src, TWaveFormatEx* dst, std::uint32_t cbDst,
                          std::uint32_t flags);

// Opens a stream from src to dst; with the query flag only answers whether one driver can.
MMRESULT acmStreamOpen(HACMSTREAM* stream, const TWaveFormatEx* src, const TWaveFormatEx* dst,
                       std::uint32_t flags);
MMRESULT acmStreamClose(HACMSTREAM stream);
// The most output one conversion of input source bytes can give.
MMRESULT acmStreamSize(HACMSTREAM stream, std::uint32_t input, std::uint32_t* output, std::uint32_t flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, TACMStreamHeader* header);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, TACMStreamHeader* header);
// Converts whole source blocks (the rest stays unused); the end flag converts everything
// and drains the stream over as many calls as the destination room needs; start with end
// on empty input resets the stream. Synchronous: the header is done on return.
MMRESULT acmStreamConvert(HACMSTREAM stream, TACMStreamHeader* header, std::uint32_t flags);

// The format tags the layer converts to and from.
std::vector<std::uint16_t> acmFormatTags();
// The standard formats of a tag; with a source, only those a conversion from it reaches
// (directly or through PCM at the format's rate and channels).
std::vector<TWaveFormatBytes> acmFormatEnum(std::uint16_t tag, const TWaveFormatEx* source = nullptr);
