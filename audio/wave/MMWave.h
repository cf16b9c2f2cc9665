#pragma once
// WAVE files in the chain. TMMWave is the file object: it opens a file, tells its format and
// sizes, reads through a play list and writes samples. TMMCustomWaveFile wraps one as a
// chain component: without an Input it is a source that delivers the file's samples when
// pulled; with an Input it is a sink that writes every buffer it sees into a new file.

#include "audio/chain/MMDSPObj.h"
#include "audio/wave/MMCutLst.h"
#include "audio/wave/MMWaveIO.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

class EMMWaveError : public EMMError {
public:
    using EMMError::EMMError;
};

enum TMMTimeFormats { tfMillisecond, tfByte, tfSample };
enum TMMMode { mMono, mStereo };
enum TMMBits { b8Bit, b16Bit };

class TMMWave {
public:
    TMMWave();
    ~TMMWave();
    TMMWave(const TMMWave&) = delete;
    TMMWave& operator=(const TMMWave&) = delete;

    std::function<void(TMMWave* Sender, int Percent)> OnProgress;

    TMMTimeFormats TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(TMMTimeFormats value);
    bool FileMustExist = true;
    QString FileName() const { return FFileName; }
    // Opens the file's block (a sink names a file still to be made with FileMustExist off).
    void SetFileName(const QString& name);

    int BitLength() const;
    TMMMode Mode() const;
    int FormatTag() const;
    QString FormatString() const;
    int SampleRate() const;
    std::int64_t FileSize() const;
    // In TimeFormat units.
    std::int64_t DataSize() const;
    int IOBufferSize() const { return FIOBufferSize; }
    void SetIOBufferSize(int value);

    const TWaveFormatEx* GetPWaveFormat() const;
    // The block (null without a file).
    TWaveIOCB* IOCB() const { return FIOCB.get(); }
    bool Opened() const { return FOpened; }

    // In TimeFormat units; -1 without a file.
    std::int64_t GetPosition() const;
    void SetPosition(std::int64_t value);
    // Samples of the whole play list.
    std::int64_t PlayLength() const;
    std::int64_t BytesLeft() const { return FBytesLeft; }

    void CreateFile(const QString& name, const TWaveFormatEx* format);
    // Bytes written, 0, or -1 without a file.
    std::int64_t WriteData(const void* buffer, std::int64_t count);
    // Bytes read, or -1 when nothing is left. A file that yields nothing while the play
    // list still promises bytes gives one closing buffer of silence (at most 4 bytes).
    std::int64_t ReadData(void* buffer, std::int64_t count);
    void OpenFile();
    // Completes a written file; the result of that (0 when it worked).
    int CloseFile();
    void FreeWave();
    void Assign(const TMMWave* other);

    std::int64_t SamplesToBytes(std::int64_t samples) const;
    std::int64_t BytesToSamples(std::int64_t bytes) const;
    std::int64_t SamplesToTime(std::int64_t samples) const;
    std::int64_t TimeToSamples(std::int64_t value) const;

    // Change notification: observers are told after every change unless updates are held.
    void AddObserver(const void* key, std::function<void()> observer);
    void RemoveObserver(const void* key);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();

private:
    void AttachBlock(TWaveIOCBPtr block, const QString& name);
    void RebuildPlayList();
    std::int64_t ReadBytes(void* buffer, std::int64_t count);
    std::uint8_t SilenceByte() const;

    TWaveIOCBPtr FIOCB;
    QString FFileName;
    TMMTimeFormats FTimeFormat = tfSample;
    int FIOBufferSize = 32768;
    std::int64_t FRangeStart = 0;
    std::int64_t FRangeEnd = 0;
    std::atomic<std::int64_t> FPosition{0}; // samples from the range start; the GUI reads it
    std::atomic<std::int64_t> FBytesLeft{0};
    std::int64_t FPlayBytes = 0;
    TMMCutList FPlayList;
    int FSegment = 0;
    std::int64_t FSegmentBytesLeft = 0;
    bool FOpened = false;
    int FUpdateCount = 0;
    bool FChangedWhileLocked = false;
    std::map<const void*, std::function<void()>> FObservers;
};

// Why a sink closed itself while recording.
enum TMMWaveStopReason { wsrNone, wsrDiskFull, wsrWriteFailed };

class TMMCustomWaveFile : public TMMDSPComponent {
public:
    explicit TMMCustomWaveFile(QObject* owner = nullptr);
    ~TMMCustomWaveFile() override;

    TMMWave* Wave() const { return FWave.get(); }
    void SetWave(const TMMWave* value) { FWave->Assign(value); }
    bool Enabled = true;
    // Off: a sink appends to an existing file after its last whole sample.
    bool OverwriteExisting = true;

    std::function<void(QObject*Sender)> OnOpen, OnClose, OnChange, OnChanged, OnLooping;

    void SetPWaveFormat(const TWaveFormatEx* value) override;
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    // Why the sink closed itself (none after a normal close), and the result of completing
    // its file at the last close (0 when it was completed).
    TMMWaveStopReason StopReason() const { return FStopReason; }
    int FinishResult() const { return FFinishResult; }

    // The free bytes on the medium of a path (-1: unknown); tests put their own in place.
    static void SetFreeSpaceSource(std::function<std::int64_t(const QString& path)> source);

protected:
    virtual void DoOpen();
    virtual void DoClose();
    virtual void WaveChanged();

private:
    bool IsSink() const { return Input() != nullptr; }
    // Writes the bytes of a buffer into the sink's file, closing the sink when the medium
    // is (nearly) full or the write fails.
    void WriteBuffer(PMMWaveHdr lpWaveHdr);

    std::unique_ptr<TMMWave> FWave;
    std::int64_t FStartPosition = 0;
    std::uint8_t FSilence = 0;
    bool FWaveOpened = false;
    bool FWaveStarted = false;
    TMMWaveStopReason FStopReason = wsrNone;
    int FFinishResult = 0;
};

class TMMWaveFile : public TMMCustomWaveFile {
public:
    using TMMCustomWaveFile::TMMCustomWaveFile;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
};
