// A pressed disc opened from an arbitrary CUE sheet with its files. The input is a count n
// (at most 8), n little-endian 32-bit file sizes, then the sheet. Each FILE the sheet names
// by a plain name is made beside it, sparse, of the next size (a WAVE file gets the header of
// CD audio first); other names are looked for as written. A disc that opens must be whole:
// its tracks follow each other from LBA 0 to the lead-out, every sector in them reads, and
// none past them.

#include "platform/emudrive/CueImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
void Write(const QString& path, const QByteArray& bytes, std::int64_t size) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.resize(size);
    }
}

QByteArray WaveHeader(std::uint32_t dataBytes) {
    QByteArray header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\1\0\2\0\x44\xAC\0\0\x10\xB1\x02\0\4\0\x10\0data", 40);
    header.append(reinterpret_cast<const char*>(&dataBytes), 4);
    return header;
}

void Check(const TCueImage& image) {
    const auto& tracks = image.Tracks();
    if (tracks.empty() || tracks.front().Pregap < 0 || tracks.back().End != image.LeadOut())
        __builtin_trap();
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const TImageTrack& track = tracks[t];
        if (track.Start < track.Pregap || track.End <= track.Start ||
            (t > 0 && (track.Pregap != tracks[t - 1].End || track.Number != tracks[t - 1].Number + 1)))
            __builtin_trap();
    }
    std::uint8_t sector[2352];
    const std::int32_t step = std::max(1, image.LeadOut() / 64);
    for (std::int32_t lba = 0; lba < image.LeadOut(); lba += step)
        if (!image.ReadSector(lba, sector))
            __builtin_trap();
    if (!image.ReadSector(image.LeadOut() - 1, sector) || image.ReadSector(image.LeadOut(), sector))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    if (size < 1)
        return 0;
    const std::size_t count = std::min<std::size_t>(data[0], 8);
    if (size < 1 + 4 * count)
        return 0;
    std::vector<std::uint32_t> sizes(count);
    if (count > 0)
        std::memcpy(sizes.data(), data + 1, 4 * count);
    const QByteArray text(reinterpret_cast<const char*>(data + 1 + 4 * count),
                          qsizetype(size - 1 - 4 * count));
    const QString sheetPath = dir.filePath("sheet.cue");
    Write(sheetPath, text, text.size());
    QStringList made;
    try {
        const TCueSheet sheet = ParseCueSheet(QString::fromUtf8(text), sheetPath);
        for (std::size_t i = 0; i < sheet.Files.size() && count > 0; ++i) {
            const TCueFile& file = sheet.Files[i];
            if (file.Name.contains('/') || file.Name.contains('\\') || file.Name == "." ||
                file.Name == ".." || file.Name.compare("sheet.cue", Qt::CaseInsensitive) == 0)
                continue;
            const std::uint32_t bytes = sizes[i % count] % (1u << 30);
            const QByteArray head = file.Type == "WAVE" ? WaveHeader(bytes) : QByteArray();
            Write(dir.filePath(file.Name), head, head.size() + std::int64_t(bytes));
            made << dir.filePath(file.Name);
        }
    } catch (const ECueError&) {
    }
    QString error;
    if (std::unique_ptr<TCueImage> image = TCueImage::Open(sheetPath, &error))
        Check(*image);
    else if (error.isEmpty())
        __builtin_trap(); // a refusal always says why
    for (const QString& path : made)
        QFile::remove(path);
    return 0;
}
