/*
 * Opens a file with mpg123, as playback does, measures its length by a full scan and reads the
 * artist from the tag at its end. A failure on the way gives no facts, with a reason where one is
 * known.
 */
#include "mainwindow/TrackFacts.h"

#include "platform/runtime/TextCodec.h"
#include "platform/xaudio/Mpg123Setup.h"

#include <QFile>
#include <memory>

namespace {
// The ID3v1 artist at the file's end: "TAG", title (30), artist (30), ...
std::optional<QString> Id3v1Artist(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 128 || !file.seek(file.size() - 128))
        return std::nullopt;
    const QByteArray tag = file.read(128);
    if (!tag.startsWith("TAG"))
        return std::nullopt;
    // Offset 33 is the 3 bytes of "TAG" plus the 30 of the title. A shorter name ends at its first
    // zero byte.
    QByteArray artist = tag.mid(33, 30);
    artist.truncate(artist.indexOf('\0') < 0 ? artist.size() : artist.indexOf('\0'));
    return DecodeText(artist).trimmed();
}
} // namespace

std::optional<TTrackFacts> ReadTrackFacts(const QString& path, QString* Refusal) {
    auto refuse = [&]() -> std::optional<TTrackFacts> {
        if (Refusal && Id3v2RunsPastEnd(path))
            *Refusal = path + " was not added: its ID3v2 tag claims more bytes than the file holds, and no "
                              "MP3 audio follows the tag.";
        return std::nullopt;
    };
    // The decoders' own reading of the file, so that what is added plays and burns.
    std::unique_ptr<TMpg123Source> source = TMpg123Source::Open(path);
    TMpg123Handle handle = NewMpg123Handle(TMpg123Output::Native16);
    if (!source || !handle || !source->OpenOn(handle.get()))
        return refuse();
    long rate = 0;
    int channels = 0, encoding = 0;
    // The scan runs through the whole file, so the length below is counted and not estimated from
    // the first frame.
    const bool valid = mpg123_getformat(handle.get(), &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
                       mpg123_scan(handle.get()) == MPG123_OK;
    const off_t samples = valid ? mpg123_length(handle.get()) : off_t(-1);
    handle.reset();
    if (samples < 0)
        return refuse();
    // Samples count per channel: 441000 at a rate of 44100 give 10000 ms. A tag with a blank
    // artist gives an empty text, not "[notag]".
    return TTrackFacts{std::int64_t(samples) * 1000 / rate,
                       Id3v1Artist(path).value_or(QStringLiteral("[notag]"))};
}
