#pragma once
// Encodes 16-bit PCM files (WAVE or headerless) to MP3 files, one after the other, in
// the calling thread, reporting progress through events. Also encodes chunk by chunk
// on an open stream for callers that produce the PCM themselves.

#include "platform/lame/Lame_dll.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

enum MPEG_QUALITY : uint8_t { NORMAL_QUALITY, LOW_QUALITY, HIGH_QUALITY, VOICE_QUALITY };
enum TLameMode : int32_t { STEREO, JSTEREO, DUALCHANNEL, MONO };

class ELameError : public std::runtime_error {
public:
    explicit ELameError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The name with the text after the last dot of its file name (never of a folder) replaced
// by ext, or ext appended when the file name has no dot.
QString ChangeFileExt(const QString& name, const QString& ext);

// The encoding library's version; the first four bytes of its version record.
class TLameVersion {
public:
    TLameVersion();
    void Assign(const TLameVersion& source);
    uint8_t DLLMajorVersion() const { return FVersion.DLLMajorVersion; }
    uint8_t DLLMinorVersion() const { return FVersion.DLLMinorVersion; }
    uint8_t MajorVersion() const { return FVersion.MajorVersion; }
    uint8_t MinorVersion() const { return FVersion.MinorVersion; }

private:
    TBeVersion FVersion;
};

class TLameCoder : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TProcessFileEvent = std::function<void(QObject* Sender, uint16_t Num, const QString& FileName)>;
    using TProgressEvent = std::function<void(QObject* Sender, uint16_t PercentComplete)>;

    explicit TLameCoder(QObject* owner = nullptr);
    ~TLameCoder() override;

    // Copies the encoder settings of another coder (not its files, extension or events).
    void Assign(const TLameCoder& source);

    uint32_t SampleRate() const { return FSampleRate; }
    void SetSampleRate(uint32_t value) { FSampleRate = value; }
    uint32_t Bitrate() const { return FBitrate; }
    void SetBitrate(uint32_t value) { FBitrate = value; }
    uint32_t MaxBitrate() const { return FMaxBitrate; }
    void SetMaxBitrate(uint32_t value) { FMaxBitrate = value; }
    MPEG_QUALITY Quality() const { return FQuality; }
    void SetQuality(MPEG_QUALITY value) { FQuality = value; }
    bool Private() const { return FPrivate; }
    void SetPrivate(bool value) { FPrivate = value; }
    bool CRC() const { return FCRC; }
    void SetCRC(bool value) { FCRC = value; }
    TLameMode Mode() const { return FMode; }
    void SetMode(TLameMode value) { FMode = value; }
    bool Copyright() const { return FCopyright; }
    void SetCopyright(bool value) { FCopyright = value; }
    bool Original() const { return FOriginal; }
    void SetOriginal(bool value) { FOriginal = value; }
    bool WriteVBRHeader() const { return FWriteVBRHeader; }
    void SetWriteVBRHeader(bool value) { FWriteVBRHeader = value; }
    bool EnableVBR() const { return FEnableVBR; }
    // Also switches the VBR header on or off with it.
    void SetEnableVBR(bool value) { FEnableVBR = FWriteVBRHeader = value; }
    int VBRQuality() const { return FVBRQuality; }
    void SetVBRQuality(int value) { FVBRQuality = value; }

    const QStringList& InputFiles() const { return FInputFiles; }
    // Also makes OutputFiles each input with its last extension replaced by DefaultExt.
    void SetInputFiles(const QStringList& files);
    const QStringList& OutputFiles() const { return FOutputFiles; }
    void SetOutputFiles(const QStringList& files) { FOutputFiles = files; }
    const TLameVersion& LameVersion() const { return FLameVersion; }
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString& value) { FDefaultExt = value; }
    QString Mp3FileName() const { return FMp3FileName; }
    void SetMp3FileName(const QString& value) { FMp3FileName = value; }

    TNotifyEvent OnBeginProcess;
    TProcessFileEvent OnBeginFile;
    TProcessFileEvent OnEndFile;
    TNotifyEvent OnEndProcess;
    TProgressEvent OnProgress;

    // The open stream's appetite per call (16-bit values, all channels) and the least
    // size of an output buffer; set by InitStream.
    uint32_t Samples = 0;
    uint32_t MP3BufferSize = 0;

    // Opens a stream on the current settings; the library's result code. Input of another
    // rate or channel count (0: what the settings imply) is resampled and mixed.
    BE_ERR InitStream(uint32_t inputRate = 0, uint32_t inputChannels = 0);
    // Flushes the stream's last frames into output.
    BE_ERR DeinitStream(uint8_t* output, uint32_t& written);
    void CloseStream();
    // Encodes exactly Samples 16-bit values on the stream InitStream opened (the last chunk
    // of a stream may hold fewer: count).
    BE_ERR EncodeChunk(const int16_t* samples, uint8_t* output, uint32_t& written);
    BE_ERR EncodeChunk(const int16_t* samples, uint32_t count, uint8_t* output, uint32_t& written);
    // After DeinitStream, when WriteVBRHeader is on: the finished VBR header frame, to be
    // written over the first frame of the output (empty otherwise).
    QByteArray LameTagFrame();

    // Encodes every input file to the output file of the same index.
    void Encode();
    // Stops Encode after the chunk in progress.
    void Cancel() { FCancelled = true; }

    // The record InitStream hands to the library, filled from the settings. Input of
    // another rate or channel count than the settings imply is resampled and mixed.
    TBeConfig Config(uint32_t inputRate = 0, uint32_t inputChannels = 0) const;

private:
    BE_ERR OpenStream(uint32_t inputRate, uint32_t inputChannels);
    void EncodeFile(int index);

    uint32_t FSampleRate = 44100;
    uint32_t FBitrate = 128;
    uint32_t FMaxBitrate = 320;
    MPEG_QUALITY FQuality = NORMAL_QUALITY;
    bool FPrivate = false;
    bool FCRC = true;
    TLameMode FMode = STEREO;
    bool FCopyright = false;
    bool FOriginal = false;
    bool FWriteVBRHeader = false;
    bool FEnableVBR = false;
    int FVBRQuality = 4;
    QStringList FInputFiles;
    QStringList FOutputFiles;
    TLameVersion FLameVersion;
    QString FDefaultExt = QStringLiteral(".mp3");
    QString FMp3FileName;

    HBE_STREAM FStream = 0;
    bool FStreamOpen = false;
    std::vector<uint8_t> FMP3Buffer;
    bool FCancelled = false;
};
