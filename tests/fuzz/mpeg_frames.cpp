// The frame-header scans on arbitrary bytes: the audio-info reader over a stream, the
// header search over a buffer, and the playlist's file reader over a file.

#include "audio/mpeg/AudioInfo.h"
#include "audio/mpeg/MPEGInfo.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TAudioInfo info;
    info.LoadFromStream(buffer, std::int64_t(size));
    if (info.FirstFrame >= std::int64_t(size) || info.Duration < 0 ||
        (info.Header.Valid && (info.FirstFrame < 0 || info.Header.FrameLen < 0)))
        __builtin_trap(); // a frame the scan found lies inside what it scanned

    TMpegFrameHdr header;
    const std::int64_t at = header.FindFrame(data, std::int64_t(size));
    if (at >= 0 && (!header.Valid || at + 4 > std::int64_t(size)))
        __builtin_trap();

    const QString path = dir.filePath("input.mp3");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.close();
    }
    TMPEGAudio audio;
    audio.OnError = nullptr;
    audio.SetFileName(path);
    if (audio.Data.Duration < 0 || audio.FirstFramePosition >= std::int64_t(size))
        __builtin_trap();
    return 0;
}
