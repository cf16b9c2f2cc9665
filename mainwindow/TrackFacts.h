#pragma once
// What the playlist needs to know of an MP3 file when it is added: whether it can be
// read, its length and its artist.

#include <QString>
#include <cstdint>
#include <optional>

struct TTrackFacts {
    std::int64_t Milliseconds = 0;
    QString Artist; // the ID3v1 artist, or "[notag]" for a file without a tag
};

// Nothing for a file that cannot be read or holds no MPEG audio frame. A file whose ID3v2
// tag claims more bytes than the file holds is read from its audio behind the tag; when
// none is there, Refusal (if given) gets the text that names the file and says why.
std::optional<TTrackFacts> ReadTrackFacts(const QString& path, QString* Refusal = nullptr);
