// The ID3v1 readers on arbitrary bytes: a tag parsed, built again and parsed again reads
// the same; the component reads the same bytes from a file.

#include "audio/tags/ID3Tags.h"
#include "audio/tags/MP3Info.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;

    TID3v1Tag tag;
    tag.ParseBuffer(data, std::int64_t(size));
    if (tag.Exists) {
        std::uint8_t built[ID3v1TagSize];
        tag.BuildBuffer(built, sizeof built);
        TID3v1Tag again;
        again.ParseBuffer(built, sizeof built);
        if (!again.Exists || again.Title != tag.Title || again.Artist != tag.Artist ||
            again.Album != tag.Album || again.Year != tag.Year || again.Comment != tag.Comment ||
            again.Track != tag.Track || again.GenreID != tag.GenreID || again.Genre != tag.Genre)
            __builtin_trap(); // what was read is written back unchanged
    }

    const QString path = dir.filePath("input.mp3");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(reinterpret_cast<const char*>(data), qint64(size));
        file.close();
    }
    TMP3Info info;
    info.SetFilename(path);
    if (size == std::size_t(ID3v1TagSize) && info.Valid() != tag.Exists)
        __builtin_trap(); // both readers agree on a tag that is the whole file
    if (info.GenreID() < 0 || info.GenreID() >= TMP3Info::Genres().size())
        __builtin_trap();
    return 0;
}
