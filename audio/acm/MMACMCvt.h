#pragma once
// Chain components that convert what their Input delivers: TMMACMConverter into the format
// set on it, TMMPCMConverter into a PCM format it works out itself. Formats that need no
// conversion, or that cannot be converted, pass through unchanged.

#include "audio/acm/MMACMSup.h"
#include "audio/chain/MMDSPObj.h"
#include "audio/wave/MMWave.h"

class EMMConverterError : public EMMError {
public:
    using EMMError::EMMError;
};

class TMMACMConverter : public TMMDSPComponent {
public:
    explicit TMMACMConverter(QObject* owner = nullptr);
    ~TMMACMConverter() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TMMConvertQuality Quality() const { return FQuality; }
    void SetQuality(TMMConvertQuality value);
    // A conversion is needed, and possible.
    bool NeedsConversion() const { return FNeedsConversion; }
    bool CanConvert() const { return FCanConvert; }

    void Loaded() override;
    // The Input's format: the source.
    void ChangePWaveFormat(const TWaveFormatEx* value) override;
    // The destination asked for.
    void SetPWaveFormat(const TWaveFormatEx* value) override;
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

protected:
    // Sets FDstFormat from what was asked for.
    virtual void BuildDstFormat();
    // Works out whether and into what to convert, and offers the result downstream.
    void Update();

    TWaveFormatPtr FSrcFormat;
    TWaveFormatPtr FRequestedFormat;
    TWaveFormatPtr FDstFormat;

private:
    bool Converting() const { return FNeedsConversion && FCanConvert && FConversion; }
    // Pending converted bytes into the header after what it holds.
    void CopyPending(PMMWaveHdr lpWaveHdr);
    [[noreturn]] void Fail();

    bool FEnabled = true;
    bool FConvOpened = false;
    bool FConvStarted = false;
    bool FNeedsConversion = false;
    bool FCanConvert = false;
    bool FMoreInput = false;
    bool FInputExhausted = false;
    bool FDrained = false;
    TMMConvertQuality FQuality = cqLow;
    PACMConversion FConversion = nullptr;
    TMMWaveHdr FHeader;
};

enum TMMRequiredParam { rpBits = 1, rpChannels = 2, rpSampleRate = 4 };
using TMMRequiredParams = unsigned;

class TMMPCMConverter : public TMMACMConverter {
public:
    explicit TMMPCMConverter(QObject* owner = nullptr);

    bool AutoConvert() const { return FAutoConvert; }
    void SetAutoConvert(bool value);
    // Limited to 8,000..88,200.
    int SampleRate() const { return FSampleRate; }
    void SetSampleRate(int value);
    TMMBits BitLength() const { return FBitLength; }
    void SetBitLength(TMMBits value);
    // Values above mStereo are ignored.
    TMMMode Mode() const { return FMode; }
    void SetMode(int value);
    TMMRequiredParams Required() const { return FRequired; }
    void SetRequired(TMMRequiredParams value);

    // Only PCM: anything else raises "Invalid WaveFormat".
    void SetPWaveFormat(const TWaveFormatEx* value) override;

protected:
    void BuildDstFormat() override;

private:
    void Rebuild();

    bool FAutoConvert = true;
    int FSampleRate = 11025;
    TMMBits FBitLength = b8Bit;
    TMMMode FMode = mMono;
    TMMRequiredParams FRequired = rpBits | rpChannels | rpSampleRate;
};
