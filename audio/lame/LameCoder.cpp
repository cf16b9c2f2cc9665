/*
 * Turns PCM into MP3 by driving the encoding library's stream calls. Encode hands each input index
 * to EncodeFile, which probes the input, opens a stream, feeds it chunks, flushes it and may then
 * rewrite the start of the output. OpenStream sets Samples, MP3BufferSize and FMP3Buffer, on which
 * the later steps depend. The order is open, encode, deinit, tag frame, close, also for callers
 * that use the stream methods directly. Those methods return the library's result code, while
 * EncodeFile turns failures into exceptions.
 */
#include "audio/lame/LameCoder.h"

#include "audio/wave/MMWaveIO.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/StreamErrors.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

// Where the PCM of an input lies and what it is. Rate and Channels stay 0 for
// headerless input, which the settings describe.
struct TPcmInput {
    qint64 Offset = 0;
    qint64 Length = 0;
    uint32_t Rate = 0;
    uint32_t Channels = 0;
};

// A RIFF/WAVE file ("WAVE" at byte 8) has its PCM in the payload of its "data" chunk,
// which must be 16-bit PCM (plain or extensible) of one or two channels; any other file
// is PCM whole.
TPcmInput ProbeInput(QFile& input) {
    TPcmInput pcm;
    const QByteArray head = input.read(44);
    // A file too short to hold the mark counts as headerless. An empty one gives Length 0, so the
    // encoding loop is skipped and its percentage never divides by zero.
    if (head.size() < 12 || head.mid(8, 4) != "WAVE") {
        pcm.Length = input.size();
        return pcm;
    }
    TWaveIOCBPtr wave;
    // Stays null when the open fails, so the check below covers that case too. It points into
    // wave, which must live until the fields are copied.
    const TWaveFormatEx* f = nullptr;
    if (WaveFileOpen(wave, input.fileName()) == WIOERR_NOERROR)
        f = wave->WaveFormat.get();
    if (!f || (f->wFormatTag != WAVE_FORMAT_PCM && f->wFormatTag != 0xFFFE) || f->wBitsPerSample != 16 ||
        f->nChannels < 1 || f->nChannels > 2)
        throw ELameError(QStringLiteral("Unsupported input format: 16-bit PCM expected"));
    pcm.Offset = wave->DataOffset;
    pcm.Length = wave->DataSize;
    pcm.Rate = f->nSamplesPerSec;
    pcm.Channels = f->nChannels;
    return pcm;
}

} // namespace

QString ChangeFileExt(const QString& name, const QString& ext) {
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype slash = name.lastIndexOf('/');
    // A missing dot or slash gives -1, so a bare name without a dot is only appended to.
    // "a.b/song" with ".mp3" becomes "a.b/song.mp3", because its last dot lies before the slash.
    return (dot > slash ? name.left(dot) : name) + ext;
}

TLameVersion::TLameVersion() {
    beVersion(&FVersion);
}

void TLameVersion::Assign(const TLameVersion& source) {
    FVersion.DLLMajorVersion = source.FVersion.DLLMajorVersion;
    FVersion.DLLMinorVersion = source.FVersion.DLLMinorVersion;
    FVersion.MajorVersion = source.FVersion.MajorVersion;
    FVersion.MinorVersion = source.FVersion.MinorVersion;
}

TLameCoder::TLameCoder(QObject* owner) : QObject(owner) {}

TLameCoder::~TLameCoder() {
    CloseStream();
}

void TLameCoder::Assign(const TLameCoder& source) {
    FSampleRate = source.FSampleRate;
    FMode = source.FMode;
    FBitrate = source.FBitrate;
    FMaxBitrate = source.FMaxBitrate;
    FQuality = source.FQuality;
    FPrivate = source.FPrivate;
    FCRC = source.FCRC;
    FCopyright = source.FCopyright;
    FOriginal = source.FOriginal;
    FWriteVBRHeader = source.FWriteVBRHeader;
    FEnableVBR = source.FEnableVBR;
    FVBRQuality = source.FVBRQuality;
}

void TLameCoder::SetInputFiles(const QStringList& files) {
    // Output names set earlier are replaced and the extension is read now, so SetDefaultExt
    // belongs before this call and SetOutputFiles after it.
    FInputFiles = files;
    FOutputFiles.clear();
    for (const QString& name : files)
        FOutputFiles << ChangeFileExt(name, FDefaultExt);
}

TBeConfig TLameCoder::Config(uint32_t inputRate, uint32_t inputChannels) const {
    const int32_t on = -1;
    TBeConfig c;
    // With FSampleRate 44100, a 48000 Hz WAVE gives 48000 here and 44100 as the resampling rate;
    // headerless input gives 44100 and 0.
    c.dwSampleRate = inputRate != 0 ? inputRate : FSampleRate;
    // Input that names its own format is resampled to the chosen rate.
    c.dwReSampleRate = inputRate != 0 ? FSampleRate : 0;
    c.nMode = FMode;
    c.dwBitrate = FBitrate;
    c.dwMaxBitrate = FMaxBitrate;
    c.nPreset = FQuality;
    c.bPrivate = FPrivate ? on : 0;
    c.bCRC = FCRC ? on : 0;
    c.bCopyright = FCopyright ? on : 0;
    c.bOriginal = FOriginal ? on : 0;
    c.bWriteVBRHeader = FWriteVBRHeader ? on : 0;
    c.bEnableVBR = FEnableVBR ? on : 0;
    c.nVBRQuality = FVBRQuality;
    c.dwInputChannels = inputChannels;
    return c;
}

BE_ERR TLameCoder::OpenStream(uint32_t inputRate, uint32_t inputChannels) {
    // An open stream is released first, since its handle is about to be overwritten.
    CloseStream();
    const TBeConfig config = Config(inputRate, inputChannels);
    BE_ERR result = beInitStream(&config, &Samples, &MP3BufferSize, &FStream);
    if (result == BE_ERR_SUCCESSFUL) {
        FStreamOpen = true;
        FMP3Buffer.assign(MP3BufferSize, 0);
    }
    return result;
}

BE_ERR TLameCoder::InitStream(uint32_t inputRate, uint32_t inputChannels) {
    return OpenStream(inputRate, inputChannels);
}

// Leaves FStreamOpen set: LameTagFrame still needs the handle after the flush, and CloseStream
// releases it.
BE_ERR TLameCoder::DeinitStream(uint8_t* output, uint32_t& written) {
    return beDeinitStream(FStream, output, &written);
}

void TLameCoder::CloseStream() {
    // Makes repeated calls harmless; OpenStream, the guard in EncodeFile and the destructor all
    // call this without knowing the state.
    if (!FStreamOpen)
        return;
    FMP3Buffer.clear();
    FMP3Buffer.shrink_to_fit();
    beCloseStream(FStream);
    FStreamOpen = false;
}

BE_ERR TLameCoder::EncodeChunk(const int16_t* samples, uint8_t* output, uint32_t& written) {
    return EncodeChunk(samples, Samples, output, written);
}

BE_ERR TLameCoder::EncodeChunk(const int16_t* samples, uint32_t count, uint8_t* output, uint32_t& written) {
    // Values beyond Samples are not encoded by this call.
    return beEncodeChunk(FStream, std::min(count, Samples), samples, output, &written);
}

QByteArray TLameCoder::LameTagFrame() {
    // Sized to the library's output bound, then cut to the length it reports. A failure yields an
    // empty array, which EncodeFile takes as no tag to write.
    QByteArray frame(int(MP3BufferSize), '\0');
    uint32_t length = 0;
    if (beGetLameTagFrame(FStream, reinterpret_cast<uint8_t*>(frame.data()), uint32_t(frame.size()),
                          &length) != BE_ERR_SUCCESSFUL)
        length = 0;
    frame.truncate(int(length));
    return frame;
}

void TLameCoder::Encode() {
    // Cleared on entry, so a Cancel made before Encode has no effect.
    FCancelled = false;
    if (OnBeginProcess)
        OnBeginProcess(this);
    for (int i = 0; i < FInputFiles.count(); ++i) {
        EncodeFile(i);
        // A cancelled run leaves the remaining files untouched and does not fire OnEndProcess.
        if (FCancelled)
            return;
    }
    if (OnEndProcess)
        OnEndProcess(this);
}

void TLameCoder::EncodeFile(int index) {
    const QString inputName = FInputFiles.at(index);
    if (index >= FOutputFiles.count())
        throw ELameError(QStringLiteral("No output file for ") + inputName);
    const QString outputName = FOutputFiles.at(index);
    // Must come before the output is opened, since Truncate would empty the input if both were one
    // file.
    if (SameFile(inputName, outputName))
        throw ELameError(QStringLiteral("Source and Destination must be different !"));

    QFile input(inputName);
    if (!input.open(QIODevice::ReadOnly))
        throw EFOpenError(inputName, input.errorString());
    const TPcmInput pcm = ProbeInput(input);

    // The stream is released on every way out of this file.
    struct TStreamGuard {
        TLameCoder* Coder;
        ~TStreamGuard() { Coder->CloseStream(); }
    } guard{this};
    if (BE_ERR result = OpenStream(pcm.Rate, pcm.Channels); result != BE_ERR_SUCCESSFUL)
        throw ELameError(QStringLiteral("beInitStream failed ") + QString::number(result));

    if (OnBeginFile)
        OnBeginFile(this, uint16_t(index), inputName);

    QFile output(outputName);
    // Opened only after the input is probed and the encoder has accepted the settings, so a
    // refusal by either leaves an existing output file as it was.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFCreateError(outputName, output.errorString());

    // Samples counts 16-bit values over all channels, hence two bytes each. If it were 2304, 10000
    // bytes would go as 4608, 4608 and 784, the last chunk passing 392 values.
    const qint64 chunkSize = 2 * qint64(Samples);
    std::vector<int16_t> chunk(Samples);
    char* chunkBytes = reinterpret_cast<char*>(chunk.data());
    // ProbeInput has already read from the file, so even headerless input must go back to its
    // offset of 0.
    input.seek(pcm.Offset);
    qint64 done = 0;
    while (done < pcm.Length) {
        const qint64 n = std::min(chunkSize, pcm.Length - done);
        if (input.read(chunkBytes, n) != n)
            throw ELameError(QStringLiteral("Read Error"));
        uint32_t written = 0;
        BE_ERR result = beEncodeChunk(FStream, uint32_t(n / 2), chunk.data(), FMP3Buffer.data(), &written);
        if (result != BE_ERR_SUCCESSFUL)
            throw ELameError(QStringLiteral("beEncodeChunk failed ") + QString::number(result));
        if (output.write(reinterpret_cast<const char*>(FMP3Buffer.data()), written) != qint64(written))
            throw ELameError(QStringLiteral("Write Error"));
        done += n;
        if (OnProgress)
            OnProgress(this, uint16_t(std::trunc(double(done) / double(pcm.Length) * 100.0)));
        ProcessMessages();
        // Read once per chunk, after OnProgress has had its chance to call Cancel. Leaving here
        // skips the flush, the tag and OnEndFile, while the guard still closes the stream.
        if (FCancelled)
            return;
    }

    uint32_t flushed = 0;
    // Without its last frames the file would be short yet reported as done.
    if (BE_ERR result = DeinitStream(FMP3Buffer.data(), flushed); result != BE_ERR_SUCCESSFUL)
        throw ELameError(QStringLiteral("beDeinitStream failed ") + QString::number(result));
    bool complete =
        output.write(reinterpret_cast<const char*>(FMP3Buffer.data()), flushed) == qint64(flushed);
    // The stream's first frame was a placeholder for the VBR header, which only now
    // knows the frame count and seek table.
    const QByteArray tag = FWriteVBRHeader ? LameTagFrame() : QByteArray();
    // Seeking to the start leaves the position off the end, so this has to be the last write.
    if (complete && !tag.isEmpty())
        complete = output.seek(0) && output.write(tag) == tag.size();
    // Closing can fail as well, so error() is read afterwards; complete carries any earlier
    // failure across the close.
    output.close();
    complete = complete && output.error() == QFileDevice::NoError;
    if (!complete)
        throw ELameError(QStringLiteral("Write error"));

    if (OnEndFile)
        OnEndFile(this, uint16_t(index), outputName);
}
