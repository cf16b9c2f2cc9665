#pragma once
// The ID3v1 tag: the last 128 bytes of an MP3 file ("TAG", title, artist, album, year,
// comment, genre byte), with the ID3v1.1 form that keeps a track number in the last two
// bytes of the comment. Texts are 8-bit Latin-1.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>

constexpr int ID3v1TagSize = 128;

// The 148 genre names by genre byte.
const QStringList& ID3v1GenreList();

// Writes a 128-byte tag at the end of a file: over the last 128 bytes when they are a
// tag, else appended. False (with the reason) when the file cannot be opened or written.
bool WriteID3v1Block(const QString& fileName, const QByteArray& tag, QString* error = nullptr);
// Whether the file's last 128 bytes are a tag.
bool FileHasID3v1(const QString& fileName);

class TID3v1Tag {
public:
    bool Exists = false;
    bool Modified = false;
    bool CommentIs30 = false; // no track number: the comment takes all 30 bytes
    QString Title, Artist, Album;
    int Track = 0;
    QString Comment, Year;
    int GenreID = 0;
    QString Genre;

    void ParseBuffer(const std::uint8_t* buffer, std::int64_t length);
    // Parses the last 128 bytes of the size bytes from the stream's position.
    void ReadFromStream(QIODevice& stream, std::int64_t size);
    // 1 Title, 2 Artist, 3 Year, 4 Album, 5 Comment.
    void SetField(int code, const QString& value);
    void SetGenre(int number);
    void SetTrack(int number);
    // Raises when length is below 128.
    void BuildBuffer(std::uint8_t* buffer, std::int64_t length);
    void WriteToStream(QIODevice& stream);
    // Raises the stream's file error when the file cannot be opened.
    void SaveToFile(const QString& fileName);
};
