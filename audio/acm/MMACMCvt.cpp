/*
 * Converts wave data on its way through a component chain, whether the input pushes blocks
 * (BufferReady) or the output pulls them (BufferLoad). Changes of format or setting end in Update,
 * which decides whether to convert and offers the resulting format downstream; Open then builds
 * the conversion, and data flows only between Start and Stop. Both data paths share one
 * conversion, whose Produced and HandedOn counts tell how much converted output still waits. The
 * PCM variant changes only how the destination format is worked out.
 */
#include "audio/acm/MMACMCvt.h"

#include "audio/wave/MMPCMSup.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kCannotConvert = "Unable to convert to destination format";

// Source bytes per conversion step.
constexpr int kChunkSize = 8192;

} // namespace

TMMACMConverter::TMMACMConverter(QObject* owner) : TMMDSPComponent(owner) {}

TMMACMConverter::~TMMACMConverter() {
    ACMConvertFree(FConversion);
}

void TMMACMConverter::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    Stop();
    FEnabled = value;
    Update();
}

// An open conversion keeps the quality it was created with; the new value is used by the first
// Open after a Close.
void TMMACMConverter::SetQuality(TMMConvertQuality value) {
    if (value == FQuality)
        return;
    FQuality = value;
    Update();
}

void TMMACMConverter::Loaded() {
    TMMDSPComponent::Loaded();
    Update();
}

void TMMACMConverter::ChangePWaveFormat(const TWaveFormatEx* value) {
    if (value != FSrcFormat.get())
        FSrcFormat = CopyWaveFormat(value);
    Update();
}

// A null format is ignored, so the earlier request stays in force.
void TMMACMConverter::SetPWaveFormat(const TWaveFormatEx* value) {
    if (!value || Destroying())
        return;
    FRequestedFormat = CopyWaveFormat(value);
    Update();
}

void TMMACMConverter::BuildDstFormat() {
    FDstFormat = FEnabled ? CopyWaveFormat(FRequestedFormat.get()) : nullptr;
}

// Decides afresh on each change. When the formats differ but no path exists, FNeedsConversion
// stays set with FCanConvert clear: the source format is offered downstream, and Open throws.
void TMMACMConverter::Update() {
    if (Destroying())
        return;
    FNeedsConversion = FCanConvert = false;
    if (FSrcFormat && FEnabled) {
        BuildDstFormat();
        if (WaveFormatsDiffer(FSrcFormat.get(), FDstFormat.get())) {
            FNeedsConversion = true;
            if (CanConvertWaveFormat(FSrcFormat.get(), FDstFormat.get(), FQuality)) {
                FCanConvert = true;
                // The base method is named explicitly because this class's own SetPWaveFormat
                // would store the format as a new request and call Update again without end.
                TMMDSPComponent::SetPWaveFormat(FDstFormat.get());
                return;
            }
        }
    }
    TMMDSPComponent::SetPWaveFormat(FSrcFormat.get());
}

void TMMACMConverter::Fail() {
    FCanConvert = false;
    throw EMMConverterError(kCannotConvert);
}

void TMMACMConverter::Open() {
    // FConvOpened is set only after the conversion exists, so a throw leaves this component
    // unopened and the base Open uncalled.
    if (!FConvOpened) {
        if (FEnabled && FNeedsConversion) {
            if (!FCanConvert)
                Fail();
            ACMConvertFree(FConversion);
            FConversion = ACMConvertCreate(FSrcFormat.get(), FDstFormat.get(), nullptr, FQuality, kChunkSize);
            if (!FConversion)
                Fail();
        }
        FConvOpened = true;
    }
    TMMDSPComponent::Open();
}

void TMMACMConverter::Close() {
    if (FConvOpened) {
        // Stop comes before the free: with FConversion null, Converting is false, and blocks still
        // arriving would pass through unconverted.
        Stop();
        ACMConvertFree(FConversion);
        FConvOpened = false;
    }
    TMMDSPComponent::Close();
}

void TMMACMConverter::Start() {
    TMMDSPComponent::Start();
    if (FConvOpened && !FConvStarted) {
        FConvStarted = true;
        // Clears the end-of-input state, so that BufferLoad asks the input again after an earlier
        // run has drained it.
        FMoreInput = FInputExhausted = FDrained = false;
    }
}

void TMMACMConverter::Stop() {
    if (FConvStarted) {
        FConvStarted = false;
        // Counts leftover output as handed on, so the next run does not begin with it; this also
        // ends the inner loop of BufferReady when the stop comes from downstream.
        if (FConversion)
            FConversion->HandedOn = FConversion->Produced;
    }
    TMMDSPComponent::Stop();
}

void TMMACMConverter::Reset() {
    TMMDSPComponent::Reset();
    ACMConvertReset(FConversion);
    FInputExhausted = FDrained = false;
}

void TMMACMConverter::CopyPending(PMMWaveHdr h) {
    TACMConversion& c = *FConversion;
    // Copies what fits and leaves the rest for the next call: with 4000 bytes produced, 1000
    // handed on and room for 2048, it copies 2048 and 952 stay pending.
    const std::int32_t n =
        std::min<std::int64_t>(c.Produced - c.HandedOn, h->dwBufferLength - h->dwBytesRecorded);
    if (n <= 0)
        return;
    std::memcpy(h->lpData + h->dwBytesRecorded, c.DstBuffer() + c.HandedOn, std::size_t(n));
    h->dwBytesRecorded += std::uint32_t(n);
    c.HandedOn += n;
}

void TMMACMConverter::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (!FConvOpened || !FConvStarted || !Input())
        return;
    if (!Converting()) {
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        return;
    }
    TACMConversion& c = *FConversion;
    int retries = 0;
    // Each round empties the pending output into the caller's block, then fetches and converts one
    // more chunk. Getting past the first test means the block has room left, so nothing is pending
    // and the next step may overwrite the stage output.
    for (;;) {
        CopyPending(lpWaveHdr);
        if (lpWaveHdr->LoopRec.dwLoopTmpCnt || !FConvStarted ||
            lpWaveHdr->dwBytesRecorded >= lpWaveHdr->dwBufferLength)
            break;
        std::int32_t got = 0;
        if (!FInputExhausted) {
            FHeader.lpData = reinterpret_cast<char*>(c.SrcBuffer);
            FHeader.dwBufferLength = std::uint32_t(c.ChunkSize);
            FHeader.dwBytesRecorded = 0;
            // The loop state travels to the input and back, so the input sees the caller's state
            // and the caller sees what the input changed.
            FHeader.LoopRec = lpWaveHdr->LoopRec;
            bool more = false;
            TMMDSPComponent::BufferLoad(&FHeader, more);
            lpWaveHdr->LoopRec = FHeader.LoopRec;
            got = std::int32_t(std::min<std::uint32_t>(FHeader.dwBytesRecorded, std::uint32_t(c.ChunkSize)));
            FMoreInput = more;
            // Bytes that arrive together with the end are not lost: they go into ACMConvertEnd
            // below.
            if (!more || got == 0)
                FInputExhausted = true;
        }
        if (!FConvStarted)
            break;
        if (!FInputExhausted) {
            const std::int32_t r = ACMConvert(FConversion, got);
            if (r > 0) {
                retries = 0;
                continue;
            }
            // A step may give nothing while a stage collects a whole block. The sixth step in a
            // row without output throws; a failed step counts the same.
            if (++retries > 5)
                Fail();
            continue;
        }
        // The input has ended: its last bytes go in with the end flag, which drains the stages.
        if (FDrained)
            break;
        const std::int32_t r = ACMConvertEnd(FConversion, got);
        if (r < 1) {
            FDrained = true;
            break;
        }
    }
    // More is reported while converted bytes wait too, not just while the input has data: a full
    // block that leaves 1904 bytes pending must be followed by another call.
    MoreBuffers = FMoreInput || c.Produced > c.HandedOn || c.KeptInput || (FInputExhausted && !FDrained);
}

void TMMACMConverter::BufferReady(PMMWaveHdr lpWaveHdr) {
    if (!FConvOpened || !FConvStarted || !Output())
        return;
    if (!Converting()) {
        TMMDSPComponent::BufferReady(lpWaveHdr);
        return;
    }
    TACMConversion& c = *FConversion;
    const int piece = std::max(1, BufferSize());
    const char* data = lpWaveHdr->lpData;
    std::int64_t left = lpWaveHdr->dwBytesRecorded;
    // Feeds the block in chunks: 20000 bytes with a chunk of 8192 go in as 8192, 8192 and 3616.
    while (left > 0 && FConvStarted) {
        const std::int32_t n = std::int32_t(std::min<std::int64_t>(left, c.ChunkSize));
        std::memcpy(c.SrcBuffer, data, std::size_t(n));
        data += n;
        left -= n;
        const std::int32_t r = ACMConvert(FConversion, n);
        // No output is acceptable when a stage kept the bytes for later or took them in without
        // giving any yet; otherwise the data would vanish unnoticed.
        if (r < 0 || (r == 0 && !c.KeptInput && !c.ConsumedWithoutOutput))
            Fail();
        while (c.HandedOn < c.Produced) {
            const std::int32_t size = std::min(piece, c.Produced - c.HandedOn);
            // The header points straight into the last stage's output, which the next ACMConvert
            // overwrites.
            FHeader = TMMWaveHdr();
            FHeader.lpData = reinterpret_cast<char*>(const_cast<std::uint8_t*>(c.DstBuffer())) + c.HandedOn;
            FHeader.dwBufferLength = FHeader.dwBytesRecorded = std::uint32_t(size);
            // Counted before the call, because a Stop made downstream sets HandedOn to Produced
            // and adding the size afterwards would push it past.
            c.HandedOn += size;
            TMMDSPComponent::BufferReady(&FHeader);
        }
    }
}

// --- PCM converter --------------------------------------------------------------------------

TMMPCMConverter::TMMPCMConverter(QObject* owner) : TMMACMConverter(owner) {}

void TMMPCMConverter::Rebuild() {
    Update();
    if (!FSrcFormat) { // no source yet: the format it would convert into
        BuildDstFormat();
        TMMDSPComponent::SetPWaveFormat(FDstFormat.get());
    }
}

void TMMPCMConverter::SetAutoConvert(bool value) {
    FAutoConvert = value;
    Rebuild();
}

void TMMPCMConverter::SetSampleRate(int value) {
    FSampleRate = std::clamp(value, 8000, 88200);
    Rebuild();
}

void TMMPCMConverter::SetBitLength(TMMBits value) {
    FBitLength = value;
    Rebuild();
}

void TMMPCMConverter::SetMode(int value) {
    if (value < mMono || value > mStereo)
        return;
    FMode = TMMMode(value);
    Rebuild();
}

void TMMPCMConverter::SetRequired(TMMRequiredParams value) {
    FRequired = value & (rpBits | rpChannels | rpSampleRate);
    Rebuild();
}

void TMMPCMConverter::SetPWaveFormat(const TWaveFormatEx* value) {
    if (!value || Destroying())
        return;
    if (!IsValidPCMFormat(value))
        throw EMMConverterError("Invalid WaveFormat");
    TMMACMConverter::SetPWaveFormat(value);
}

// With a source, automatic mode takes the suggested PCM format as it is; otherwise the parameters
// marked in FRequired replace the suggested ones. Without a source the properties alone describe
// the format. An enum value of 1 gives (1 + 1) * 8 = 16 bits, or two channels.
void TMMPCMConverter::BuildDstFormat() {
    FDstFormat = nullptr;
    if (!Enabled())
        return;
    TWaveFormatEx f{};
    if (FSrcFormat && FAutoConvert) {
        SuggestPCMFormat(FSrcFormat.get(), f);
    } else if (FSrcFormat) {
        SuggestPCMFormat(FSrcFormat.get(), f);
        int bits = f.wBitsPerSample, channels = f.nChannels, rate = int(f.nSamplesPerSec);
        if (FRequired & rpBits)
            bits = (FBitLength + 1) * 8;
        if (FRequired & rpChannels)
            channels = FMode + 1;
        if (FRequired & rpSampleRate)
            rate = FSampleRate;
        if (f.wFormatTag != 0)
            BuildPCMWaveFormat(&f, bits, channels, rate);
    } else {
        BuildPCMWaveFormat(&f, (FBitLength + 1) * 8, FMode + 1, FSampleRate);
    }
    // A zero tag means no PCM format was found. FDstFormat then stays null, which
    // WaveFormatsDiffer takes as no difference, so Update passes the source format on.
    if (f.wFormatTag != 0)
        FDstFormat = CopyWaveFormat(&f);
}
