#pragma once
// The chain component that turns ADPCM WAVE data (tags 2, 3, 51 and 518) into PCM while
// the chain pulls. Pushed buffers pass through unchanged, and so does data of any other
// format, or of a record it cannot decode.

#include "audio/acm/MMAntex.h"
#include "audio/chain/MMDSPObj.h"
#include "audio/wave/MMWave.h"

#include <vector>

class EMMADPCMError : public EMMError {
public:
    using EMMError::EMMError;
};

class TMMADPCMConverter : public TMMDSPComponent {
public:
    explicit TMMADPCMConverter(QObject* owner = nullptr);
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TMMBits BitLength() const { return FBitLength; }
    void SetBitLength(TMMBits value);
    // No conversion is needed, or one is possible.
    bool CanPlay() const { return !FNeedsConversion || FCanConvert; }

    void Loaded() override;
    void ChangePWaveFormat(const TWaveFormatEx* value) override;
    // The destination is always derived from the source: nothing to set.
    void SetPWaveFormat(const TWaveFormatEx*) override {}
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

protected:
    virtual void BuildDstFormat();

private:
    void Update();
    // Decodes the input buffer's bytes into the output buffer; returns the bytes made.
    std::int64_t Decode(std::int64_t bytes);
    void ClearState();

    bool FEnabled = true;
    bool FConvOpened = false;
    bool FConvStarted = false;
    bool FNeedsConversion = false;
    bool FCanConvert = false;
    bool FFailed = false; // decoding failed: nothing more until a reset or a new format
    bool FMoreInput = false;
    bool FInputExhausted = false;
    TMMBits FBitLength = b16Bit;
    TWaveFormatPtr FSrcFormat;
    TWaveFormatPtr FDstFormat;
    std::vector<std::uint8_t> FInBuffer;
    std::vector<std::uint8_t> FOutBuffer;
    std::int64_t FOutBytes = 0;
    std::int64_t FOutDone = 0;
    TStepADPCMStates FState;
    TMMWaveHdr FHeader;
};
