#pragma once
// The audio chain's MPEG audio source. TMMMpeg wraps one decoder of the MPEG decoder library
// (file information, positioning by frame, decoding to 16-bit PCM); TMMMPEGFile is the chain
// component that owns one and delivers the decoded PCM when the chain pulls buffers.

#include "audio/chain/MMDSPObj.h"
#include "audio/wave/WaveFormat.h"
#include "platform/mmmpeg/MMMpeg32.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class EMMMpegError : public EMMError {
public:
    using EMMError::EMMError;
};

// Whether the decoder library can be used; the first failure of each attempt shows its box.
bool LoadMpegDLL();
// Whether the name is MPEG audio: a WAVE file holding MPEG (format tags 80 and 85), or a
// file the decoder accepts. The callback, its data and the mode go to the probing decoder.
bool IsMpegFile(const QString& name, TMpegDecodeCallback callback = nullptr, void* data = nullptr,
                std::uint8_t mode = 0);

// PCM samples per channel in one frame: 384 for Layer I, 576 for Layer III of MPEG-2 and
// 2.5, 1152 otherwise.
int SamplesPerFrame(TMpegVersion version, int layer);
// The bytes a stream of frames decodes to as 16-bit PCM with the given channels.
std::int64_t DecodedBytes(int channels, std::int64_t frames, TMpegVersion version, int layer);

class TMMMpeg {
public:
    // Raises EMMMpegError when the library cannot be used or the decoder cannot be made.
    explicit TMMMpeg(bool designing = false);
    virtual ~TMMMpeg();
    TMMMpeg(const TMMMpeg&) = delete;
    TMMMpeg& operator=(const TMMMpeg&) = delete;

    std::function<void(TMMMpeg* Sender)> OnChange;

    // From null or another decoder: forgets the file, then takes over the other's trailing
    // header, file, channel mode and position.
    virtual void Assign(const TMMMpeg* source);
    // The decoder's notification: reads the information again and tells OnChange.
    virtual void InfoChanged();

    int TrailingHeader() const { return FTrailingHeader; }
    void SetTrailingHeader(int value);
    QString FileName() const;
    // Closes the file being decoded and names the new one.
    void SetFileName(const QString& value);
    void LoadFromFile(const QString& value) { SetFileName(value); }

    // With no file: v1 and zeros.
    TMpegVersion Version() const { return IsEmpty() ? v1 : TMpegVersion(FInfo.Version); }
    int Layer() const { return IsEmpty() ? 0 : FInfo.Layer; }
    TSampleMode Mode() const { return IsEmpty() ? smStereo : TSampleMode(FInfo.Mode); }
    int BitRate() const { return IsEmpty() ? 0 : FInfo.BitRate; }
    int SampleRate() const { return IsEmpty() ? 0 : FInfo.SampleRate; }
    int PlayBackRate() const { return IsEmpty() ? 0 : FInfo.PlayBackRate; }
    int Frames() const { return IsEmpty() ? 0 : FInfo.Frames; }
    int Time() const { return IsEmpty() ? 0 : FInfo.Time; }
    const TMpegFileInfo& FileInfo() const { return FInfo; }

    TChannelMode ChannelMode() const;
    // Raises "Change to property while device was open" while decoding.
    void SetChannelMode(TChannelMode value);
    bool Exactposition() const { return FExactposition; }
    void SetExactposition(bool value);

    // The decoded PCM's format; null with no file.
    const TWaveFormatEx* PWaveFormat() const { return IsEmpty() ? nullptr : &FWaveFormat; }
    // PCM bytes of one frame, a multiple of 4; 0 with no file.
    int FrameBytes() const;

    // Walks the whole file for exact totals (a and b are 0 at every call).
    void ScanFile(int a, int b, const TMpegScanProgress& progress);
    void OpenFile();
    void CloseFile();
    void ResetFile();
    // Bytes of PCM read into the buffer: 0 when not open or at the end; a decoder failure
    // raises EMMMpegError.
    std::int64_t ReadData(void* buffer, std::int64_t bytes);
    bool IsOpen() const { return FOpen; }
    bool IsEmpty() const;
    bool IsDone() const;
    std::int64_t GetPosition() const;
    // While decoding: two frames early, then decoded forward to the frame, so that the
    // frame decodes as it would in a run from the start.
    void SetPosition(std::int64_t frame);
    void Clear();

private:
    static void Notify(int reason, void* instance);
    void UpdateWaveFormat();
    // Raises the decoder's text for a nonzero code, with the suffix after it.
    void Check(int code, const QString& suffix = {}) const;

    TMpegHandle FHandle = nullptr;
    int FTrailingHeader = 0;
    bool FExactposition = false;
    TMpegFileInfo FInfo{};
    TWaveFormatEx FWaveFormat{};
    bool FOpen = false;
};

class TMMMPEGFile : public TMMDSPComponent {
public:
    explicit TMMMPEGFile(QObject* owner = nullptr, bool designing = false);
    ~TMMMPEGFile() override;
    bool PublishesOutput() const override { return true; }

    TMMMpeg* Mpeg() const { return FMpeg.get(); }
    // Takes over the other component's decoder settings, file and position.
    void Assign(const TMMMPEGFile* source) { FMpeg->Assign(source ? source->Mpeg() : nullptr); }

    // Off: the component delivers silence.
    bool Enabled = true;
    std::function<void(QObject* Sender)> OnChange;

    QString FileName() const { return FMpeg->FileName(); }
    void SetFileName(const QString& value) { FMpeg->SetFileName(value); }
    void LoadFromFile(const QString& value) { FMpeg->LoadFromFile(value); }
    int TrailingHeader() const { return FMpeg->TrailingHeader(); }
    void SetTrailingHeader(int value) { FMpeg->SetTrailingHeader(value); }
    bool Exactposition() const { return FMpeg->Exactposition(); }
    void SetExactposition(bool value) { FMpeg->SetExactposition(value); }
    TChannelMode ChannelMode() const { return FMpeg->ChannelMode(); }
    void SetChannelMode(TChannelMode value) { FMpeg->SetChannelMode(value); }
    TMpegVersion Version() const { return FMpeg->Version(); }
    int Layer() const { return FMpeg->Layer(); }
    TSampleMode Mode() const { return FMpeg->Mode(); }
    int BitRate() const { return FMpeg->BitRate(); }
    int SampleRate() const { return FMpeg->SampleRate(); }
    int PlayBackRate() const { return FMpeg->PlayBackRate(); }
    int Frames() const { return FMpeg->Frames(); }
    int Time() const { return FMpeg->Time(); }
    int FrameBytes() const { return FMpeg->FrameBytes(); }
    std::int64_t GetPosition() const { return FMpeg->GetPosition(); }
    void SetPosition(std::int64_t frame) { FMpeg->SetPosition(frame); }
    void ScanFile(int a, int b, const TMpegScanProgress& progress) { FMpeg->ScanFile(a, b, progress); }
    void Clear() { FMpeg->Clear(); }
    void GetFileInfo(TMpegFileInfo& info) const { info = FMpeg->FileInfo(); }

    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

protected:
    virtual void Changed();

private:
    void MpegChanged();

    std::unique_ptr<TMMMpeg> FMpeg;
    std::int64_t FStartFrame = 0;
    bool FMpegOpened = false;
    bool FMpegStarted = false;
};
