/*
 * Pulls coded bytes from the input, decodes them into a buffer of its own and hands out PCM in
 * whatever sizes the caller asks for. A change of source format, bit length or enabled state runs
 * through Update, which decides whether conversion is needed and possible and publishes the
 * resulting format. Open sizes the buffers from that decision, and Start clears the decoder state
 * that BufferLoad and Decode then carry from pull to pull. Bytes decoded but not yet delivered lie
 * between FOutDone and FOutBytes, and survive between calls.
 */
#include "audio/acm/MMADCvt.h"

#include "audio/acm/MMADPCM.h"
#include "audio/wave/MMPCMSup.h"
#include "platform/mmsystem/AcmDriver.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kStepTag = 3, kDviTag = 51, kDviTag2 = 518;
// Bytes the step-table formats pull at a time.
constexpr int kChunk = 4096;

bool IsStepFamily(std::uint16_t tag) {
    return tag == kStepTag || tag == kDviTag || tag == kDviTag2;
}

} // namespace

TMMADPCMConverter::TMMADPCMConverter(QObject* owner) : TMMDSPComponent(owner) {}

void TMMADPCMConverter::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    Stop();
    FEnabled = value;
    Update();
}

void TMMADPCMConverter::SetBitLength(TMMBits value) {
    if (value == FBitLength)
        return;
    // Stopped before the change, because Update may publish another format and bytes already
    // decoded have the old sample size. Nothing here starts the converter again.
    Stop();
    FBitLength = value;
    Update();
}

void TMMADPCMConverter::Loaded() {
    TMMDSPComponent::Loaded();
    Update();
}

void TMMADPCMConverter::ChangePWaveFormat(const TWaveFormatEx* value) {
    if (value != FSrcFormat.get())
        FSrcFormat = CopyWaveFormat(value);
    Update();
}

void TMMADPCMConverter::BuildDstFormat() {
    // Cleared first, so that each early return leaves null, which Update reads as "cannot
    // convert".
    FDstFormat = nullptr;
    // Relies on the enum's order: value 0 gives 8 bits and value 1 gives 16.
    const int bits = (FBitLength + 1) * 8;
    TWaveFormatEx f{};
    if (FSrcFormat->wFormatTag == WAVE_FORMAT_ADPCM) {
        if (!MSADPCMPCMFormat(FSrcFormat.get(), f, bits))
            return;
    } else if (IsStepFamily(FSrcFormat->wFormatTag) &&
               (FSrcFormat->nChannels == 1 || FSrcFormat->nChannels == 2) && FSrcFormat->nSamplesPerSec > 0) {
        BuildPCMWaveFormat(&f, bits, FSrcFormat->nChannels, int(FSrcFormat->nSamplesPerSec));
    } else {
        return;
    }
    FDstFormat = CopyWaveFormat(&f);
}

void TMMADPCMConverter::Update() {
    if (Destroying())
        return;
    // Clearing FFailed here lets a new format or setting play after a failed decode.
    FNeedsConversion = FCanConvert = FFailed = false;
    if (FSrcFormat && FEnabled && FSrcFormat->wFormatTag != WAVE_FORMAT_PCM) {
        FNeedsConversion = true;
        BuildDstFormat();
        if (FDstFormat && FDstFormat->wFormatTag == WAVE_FORMAT_PCM) {
            FCanConvert = true;
            // The base version is named outright because this class overrides SetPWaveFormat with
            // an empty body; an unqualified call would publish nothing.
            TMMDSPComponent::SetPWaveFormat(FDstFormat.get());
            return;
        }
    }
    // PCM, a disabled converter and an undecodable source all publish the source format as it is.
    // In the last case FNeedsConversion stays set, so CanPlay is false and Open throws.
    TMMDSPComponent::SetPWaveFormat(FSrcFormat.get());
}

void TMMADPCMConverter::Open() {
    if (!FConvOpened && FEnabled) {
        if (FNeedsConversion && !FCanConvert)
            throw EMMADPCMError("Unable to convert to destination format");
        if (FNeedsConversion) {
            const TWaveFormatEx& src = *FSrcFormat;
            if (src.wFormatTag == WAVE_FORMAT_ADPCM) {
                // Whole blocks only, at least one, so that no block is split between pulls.
                const int align = src.nBlockAlign;
                // A block alignment of 1024 gives 4 blocks per pull; one of 5000 gives 0 by
                // division, raised to 1. BuildDstFormat has accepted the record by now, so the
                // division relies on its check of the alignment.
                const int blocks = std::max(1, kChunk / align);
                FInBuffer.assign(std::size_t(blocks) * align, 0);
                // Room for every frame of those blocks: 4 mono blocks of 2036 samples at 16 bits
                // need 4 * 2036 * 2 = 16288 bytes.
                FOutBuffer.assign(std::size_t(blocks) * ExtraWord(src, 0) * FDstFormat->nBlockAlign, 0);
            } else {
                FInBuffer.assign(kChunk, 0);
                // Each source byte makes two 16-bit samples, so 4 bytes. The extra 4 are for a
                // byte carried over in DVI stereo: with one waiting, 4095 new bytes make 4 * 4096.
                // The size is the same for 8-bit output, which is first decoded at 16 bits here.
                FOutBuffer.assign(4 * (kChunk + 1), 0);
            }
        }
        FConvOpened = true;
    }
    TMMDSPComponent::Open();
}

void TMMADPCMConverter::Close() {
    if (FConvOpened) {
        Stop();
        FInBuffer = {};
        FOutBuffer = {};
        FConvOpened = false;
    }
    TMMDSPComponent::Close();
}

void TMMADPCMConverter::ClearState() {
    FState = TStepADPCMStates();
    FOutBytes = FOutDone = 0;
    FMoreInput = FInputExhausted = FFailed = false;
}

void TMMADPCMConverter::Start() {
    TMMDSPComponent::Start();
    if (FConvOpened && !FConvStarted) {
        FConvStarted = true;
        ClearState();
    }
}

void TMMADPCMConverter::Stop() {
    if (FConvStarted) {
        FConvStarted = false;
        // Marks the undelivered rest as delivered, so no old offset points into the buffers once
        // Close has emptied them.
        FOutDone = FOutBytes;
    }
    TMMDSPComponent::Stop();
}

void TMMADPCMConverter::Reset() {
    TMMDSPComponent::Reset();
    ClearState();
}

std::int64_t TMMADPCMConverter::Decode(std::int64_t bytes) {
    const TWaveFormatEx& src = *FSrcFormat;
    if (src.wFormatTag == WAVE_FORMAT_ADPCM)
        return MSADPCMDecode(&src, FDstFormat.get(), FInBuffer.data(), bytes, FOutBuffer.data(),
                             std::int64_t(FOutBuffer.size()));
    auto* out = reinterpret_cast<std::int16_t*>(FOutBuffer.data());
    const bool stereo = src.nChannels == 2;
    std::int64_t made = 0;
    if (src.wFormatTag == kStepTag)
        made = stereo ? StepADPCMDecodeStereo(FState, bytes, out, FInBuffer.data())
                      : StepADPCMDecodeMono(FState.Left, bytes, out, FInBuffer.data());
    else
        made = stereo ? DVIADPCMDecodeStereo(FState, bytes, out, FInBuffer.data())
                      : DVIADPCMDecodeMono(FState.Left, bytes, out, FInBuffer.data());
    // The step decoders make 16-bit samples only, so 8-bit output is narrowed in place, and the
    // count is replaced by the converted one.
    if (FBitLength == b8Bit)
        made = PCMConvertBits(8, FOutBuffer.data(), 16, made, FOutBuffer.data());
    return made;
}

void TMMADPCMConverter::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (FFailed) // raw ADPCM must never pass on as PCM
        return;
    if (!FEnabled || !FNeedsConversion || !FCanConvert) {
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        return;
    }
    if (!FConvOpened || !FConvStarted || !Input())
        return;
    for (;;) {
        // Leftovers go out before anything new is pulled. If a pull decodes to 16384 bytes and the
        // caller has room for 10000, the other 6384 wait for the next call.
        const std::int64_t n = std::min<std::int64_t>(FOutBytes - FOutDone,
                                                      lpWaveHdr->dwBufferLength - lpWaveHdr->dwBytesRecorded);
        if (n > 0) {
            std::memcpy(lpWaveHdr->lpData + lpWaveHdr->dwBytesRecorded, FOutBuffer.data() + FOutDone,
                        std::size_t(n));
            lpWaveHdr->dwBytesRecorded += std::uint32_t(n);
            FOutDone += n;
        }
        // Tested after the copy, so bytes that came with a loop mark are still decoded and
        // delivered before the mark ends the fill.
        if (lpWaveHdr->LoopRec.dwLoopTmpCnt || !FConvStarted ||
            lpWaveHdr->dwBytesRecorded >= lpWaveHdr->dwBufferLength)
            break;
        std::int64_t got = 0;
        if (!FInputExhausted) {
            FHeader.lpData = reinterpret_cast<char*>(FInBuffer.data());
            FHeader.dwBufferLength = std::uint32_t(FInBuffer.size());
            FHeader.dwBytesRecorded = 0;
            // The loop record travels down with the private header and back up after the pull, so
            // the source works on the caller's loop state.
            FHeader.LoopRec = lpWaveHdr->LoopRec;
            bool more = false;
            TMMDSPComponent::BufferLoad(&FHeader, more);
            lpWaveHdr->LoopRec = FHeader.LoopRec;
            got = std::min<std::int64_t>(FHeader.dwBytesRecorded, FHeader.dwBufferLength);
            FMoreInput = more;
            // The last pull may bring data along with "no more"; it is still decoded below. The
            // flag only prevents another pull, until ClearState.
            if (!more || got == 0)
                FInputExhausted = true;
        }
        if (got == 0 || !FConvStarted)
            break;
        const std::int64_t made = Decode(got);
        // No output at the end of the input is a normal finish. Before the end it counts as a
        // failure, which blocks later calls.
        if (made <= 0) {
            if (FInputExhausted)
                break;
            FFailed = true;
            return;
        }
        FOutBytes = made;
        FOutDone = 0;
    }
    // The source may have ended while decoded bytes still wait, so both are checked.
    MoreBuffers = FMoreInput || FOutDone < FOutBytes;
}
