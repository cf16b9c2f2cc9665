#include "mainwindow/TrackFacts.h"

#include "platform/runtime/TextCodec.h"

#include <QFile>
#include <memory>
#include <mpg123.h>

namespace {
// The ID3v1 artist at the file's end: "TAG", title (30), artist (30), ...
std::optional<QString> Id3v1Artist(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 128 || !file.seek(file.size() - 128))
        return std::nullopt;
    const QByteArray tag = file.read(128);
    if (!tag.startsWith("TAG"))
        return std::nullopt;
    QByteArray artist = tag.mid(33, 30);
    artist.truncate(artist.indexOf('\0') < 0 ? artist.size() : artist.indexOf('\0'));
    return DecodeText(artist).trimmed();
}
} // namespace

std::optional<TTrackFacts> ReadTrackFacts(const QString& path) {
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> handle(mpg123_new(nullptr, nullptr),
                                                                    mpg123_delete);
    if (!handle)
        return std::nullopt;
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every frame counts, as a burn decodes it.
    mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (mpg123_open(handle.get(), QFile::encodeName(path).constData()) != MPG123_OK)
        return std::nullopt;
    long rate = 0;
    int channels = 0, encoding = 0;
    const bool valid = mpg123_getformat(handle.get(), &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
                       mpg123_scan(handle.get()) == MPG123_OK;
    const off_t samples = valid ? mpg123_length(handle.get()) : off_t(-1);
    mpg123_close(handle.get());
    if (samples < 0)
        return std::nullopt;
    return TTrackFacts{std::int64_t(samples) * 1000 / rate,
                       Id3v1Artist(path).value_or(QStringLiteral("[notag]"))};
}
