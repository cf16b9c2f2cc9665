#pragma once
// The chain source that plays an audio file, MPEG or WAVE (PCM, ADPCM, or any format the
// codec layer decodes), as PCM with volume, panning and fades. It owns a fixed inner chain:
// the MPEG file or the wave file, an ADPCM converter, a PCM converter, then itself; a
// driving sound component opens and runs them with it.

#include "audio/acm/MMACMCvt.h"
#include "audio/acm/MMADCvt.h"
#include "audio/chain/MMFade.h"
#include "audio/mpeg/MMMPEG.h"
#include "audio/wave/MMWave.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class EMMAudioError : public EMMError {
public:
    using EMMError::EMMError;
};

enum TMMAudioFileType { ftWave, ftMpeg, ftWMA, ftCDA };

class TMMBaseAudioFile : public TMMDSPComponent {
public:
    using TMMDSPComponent::TMMDSPComponent;
    virtual void SetFileName(const QString& value) = 0;
    virtual QString FileName() const = 0;
};

class TMMCustomAudioFile : public TMMBaseAudioFile {
public:
    explicit TMMCustomAudioFile(QObject* owner = nullptr);
    ~TMMCustomAudioFile() override;
    bool PublishesOutput() const override { return true; }

    // Loads a file; an existing file that is neither MPEG nor WAVE raises "This is not a
    // valid Audiofile", a missing one leaves the source empty.
    void SetFileName(const QString& value) override;
    QString FileName() const override;
    virtual void SetFileType(TMMAudioFileType) {}
    virtual TMMAudioFileType FileType() const;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int MpegTrailingHeader() const { return FMpegFile->TrailingHeader(); }
    void SetMpegTrailingHeader(int value) { FMpegFile->SetTrailingHeader(value); }
    // 16,384 is unity; limited to 0..32,768.
    int Volume() const { return FVolume; }
    void SetVolume(int value);
    // Positive lowers the left channel, negative the right; limited to -32,768..32,768.
    int Panning() const { return FPanning; }
    void SetPanning(int value);
    std::int64_t Length() const { return FLength; }

    virtual bool IsEmpty() const;
    virtual int BlockSize() const;
    virtual void ResetRange();
    // Milliseconds; the position is clipped to 0..Length.
    virtual void SetPosition(std::int64_t ms);
    virtual std::int64_t GetPosition() const;
    virtual void SetFades(std::int64_t fadeIn, std::int64_t fadeOut, std::int64_t fadeOutStart);
    virtual void UpdateFades();
    // For use without a driving sound component.
    virtual void OpenChain(int bufferSize);
    virtual void StartChain();
    virtual void StopChain();
    virtual void ResetChain();
    virtual void CloseChain();
    virtual void Clear();
    // Fades out from the current position over ms (at most to the end) and ends there.
    virtual void FadeOut(std::int64_t ms);

    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    // The fade points in force (for inspection while stopped).
    const TMMFadeList& Fades() const { return FFades; }
    bool EndsEarly() const { return FEndsEarly; }

    std::function<void(QObject* Sender)> OnChange;

protected:
    std::unique_ptr<TMMMPEGFile> FMpegFile;
    std::unique_ptr<TMMWaveFile> FWaveFile;
    std::unique_ptr<TMMADPCMConverter> FADPCMConverter;
    std::unique_ptr<TMMPCMConverter> FPCMConverter;

private:
    // The volumes of a point at full volume, after panning.
    void Panned(std::int32_t volume, std::int32_t& left, std::int32_t& right) const;
    void AddPoint(std::int64_t ms, std::int32_t volume);
    void RestoreFadeOut();
    // The inner components from the source down, and this one.
    std::vector<TMMDSPComponent*> ChainMembers();

    mutable std::recursive_mutex FLock;
    bool FEnabled = true;
    bool FDone = false;
    bool FFinalSent = false;
    std::uint8_t FSilenceByte = 0;
    TMMFadeList FFades;
    TMpegFileInfo FMpegInfo{};
    std::int64_t FStartPos = 0;
    std::int64_t FLength = 0;
    std::int64_t FPlayed = 0;
    std::int64_t FFadeIn = 0;
    std::int64_t FFadeOut = 0;
    std::int64_t FFadeOutStart = 0;
    std::int64_t FSavedFadeOutStart = 0;
    std::int64_t FSavedFadeOut = 0;
    int FVolume = 16384;
    int FPanning = 0;
    bool FFadingOut = false;
    bool FEndsEarly = false;
    bool FStarted = false;
    bool FOpened = false;
};

class TMMAudioFile : public TMMCustomAudioFile {
public:
    using TMMCustomAudioFile::TMMCustomAudioFile;
};
