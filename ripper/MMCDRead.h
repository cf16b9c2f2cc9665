#pragma once
// The ripper's access to its CD drives: lists them, selects one, reads the disc's table of
// contents, CD-Text and ISRC codes, plays and stops, sets and probes read speeds, and, as a
// source of the audio chain, delivers a range of CD audio as 16-bit stereo PCM at 44,100 Hz
// in normal, burst or synchronised copy mode, scaled by a copy volume. Every failure the CD
// audio library reports becomes an EMMCDDAError with the library's text.
//
// Chain reads (BufferLoad, and OnDataRead / OnDataReadEnd with them) run in the thread of
// the driving component; properties that change the reading set-up are refused while the
// component is open for reading.

#include "audio/chain/MMDSPObj.h"
#include "platform/cdda/MMCDDA.h"
#include "ripper/MMCDATyp.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class EMMCDDAError : public EMMError {
public:
    using EMMError::EMMError;
};

struct TMMCDDeviceInfo {
    QString Name;
    char DriveLetter = 'D';
    TCDDeviceType DriveType = dtAUTO;
};

struct TMMCDSpeed {
    QString Text;
    int Speed = 0xFFFF; // kB/s
};

class TMMCDReader : public TMMDSPComponent {
public:
    static constexpr int FrameBytes = 2352;
    static constexpr int MinBlockCount = 1, MaxBlockCount = 50;

    explicit TMMCDReader(QObject* owner = nullptr);
    ~TMMCDReader() override;

    // "/G" or "-G" in any letter case; the flag is one value for the whole program.
    static bool IsGFlag(const QString& argument);
    static bool GFlag();

    std::function<void(QObject*Sender)> OnDataRead, OnDataReadEnd;
    bool Enabled = true;

    int BlockCount() const { return FBlockCount; }
    void SetBlockCount(int value); // kept within 1..50
    TMMCDCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TMMCDCopyMode value);
    int DeviceID() const { return FDeviceID; }
    void SetDeviceID(int value);
    QString DeviceName() const;
    QString DriveLetter() const;
    TCDDeviceType DeviceType() const;
    void SetDeviceType(TCDDeviceType value);
    // The type a listed drive gets when it is selected.
    void SetDeviceTypeOf(int index, TCDDeviceType value);
    int CopyVolume() const { return FCopyVolume; }
    void SetCopyVolume(int value); // kept within 0..32,768; 16,384 leaves the samples as they are
    bool IgnoreSpeed() const { return FIgnoreSpeed; }
    void SetIgnoreSpeed(bool value);

    const std::vector<TMMCDDeviceInfo>& Devices() const { return FDevices; }
    const TCddaTrackList& TrackList() const { return FTrackList; }
    TCddaTrackEntry GetTrackEntry(int i) const;
    bool ValidTOC() const { return FTOCValid; }
    int GetTextBlockCount() const;
    const TCddaTextBlock& GetTextBlock(int i) const;
    const std::vector<TMMCDSpeed>& SpeedList() const { return FSpeeds; }
    bool Reading() const { return FReading; }
    // Bytes handed to the chain since the copy started; the chain's thread counts them,
    // any thread may read them.
    std::int64_t Position() const { return FDelivered.load(std::memory_order_relaxed); }

    void OpenDevice();
    void CloseDevice();
    bool IsReady();
    // 1 stopped, 2 playing, 3 seeking, 4 paused, 5 door open, 0 anything else.
    int GetStatus();
    bool SupportsISRC();
    void DetectSpeeds();
    void SetReadSpeed(int kbs);
    void LockDoor(bool Lock);
    void LoadDisc(bool Load);
    int GetCurrentTrack();
    void PlayRange(std::uint32_t Start, std::uint32_t Length);
    void StopPlay();
    bool ReadDiscTOC();
    bool ReadDiscCDText();
    QString GetTrackISRC(int Track);
    std::uint32_t GetDiscIdentity() const;
    // Packed MSF values as the table of contents gives them (start with its 2 seconds).
    void SetCopyRange(std::uint32_t Start, std::uint32_t Length);

    void SetPWaveFormat(const TWaveFormatEx* value) override;
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;
    bool PublishesOutput() const override { return true; }

private:
    QString LibraryErrorText(int result) const;
    void Check(int result) const;
    void CheckInit() const;
    void CheckNotReading() const;
    void ReleaseCDText();
    void OpenReading();
    void CloseReading();
    void StartReading();
    void StopReading();
    std::int64_t ReadAudioData(char* dest, std::int64_t size);
    void ReadDiscBlock(char* buffer, int frames);

    TCddaHandle FHandle = nullptr;
    std::uint32_t FInitResult = 0;
    bool FFlag = false;
    std::vector<TMMCDDeviceInfo> FDevices;
    TCddaTrackList FTrackList;
    TCddaTextBlocks FTextInfo;
    std::vector<TMMCDSpeed> FSpeeds;
    TWaveFormatPtr FFormat;
    int FBlockCount = 10;
    TMMCDCopyMode FCopyMode = cmNormal;
    int FDeviceID = -1;
    int FCopyVolume = 16384;
    bool FIgnoreSpeed = false;
    int FCurrentSpeed = -1;
    bool FTOCValid = false;
    bool FDeviceOpened = false;
    bool FDoorLocked = false;
    bool FWasLocked = false;
    bool FReading = false;
    bool FCopyStarted = false;
    std::int32_t FFirstFrame = 0, FEndFrame = 0, FNextFrame = 0;
    std::vector<char> FBlock; // frames read beyond a request, handed out next
    std::int64_t FBlockFill = 0, FBlockPos = 0;
    int FReadBlockCount = 10; // the block count of the open reading
    std::atomic<std::int64_t> FDelivered{0};
};
