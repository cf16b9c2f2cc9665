/*
 * Keeps the ID3v1 tag of one file as editable fields. SetFilename loads them from the last
 * ID3v1TagSize bytes of the file, the setters change them in memory only, and Save builds a
 * complete new block from them. RemoveID3 cuts the block off the end of the file and leaves the
 * fields as they are. The genre is held twice: FGenreID is an index the list can show, FReadGenre
 * the byte to write back.
 */
#include "audio/tags/MP3Info.h"

#include "audio/tags/ID3Tags.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int OtherGenre = 12;

// A field as it stands, zero bytes kept, without trailing spaces.
QString RawField(const QByteArray& tag, int offset, int length) {
    // Only spaces count as padding: "Abba" filled up with spaces reads as 4 characters, filled up
    // with zero bytes as the full field length.
    QByteArray bytes = tag.mid(offset, length);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

} // namespace

TMP3Info::TMP3Info(QObject* owner) : QObject(owner) {
    FGenre = Genres().at(FGenreID);
}

const QStringList& TMP3Info::Genres() {
    static const QStringList names = ID3v1GenreList().mid(0, 116);
    return names;
}

void TMP3Info::Fail(const QString& text) {
    // The text is stored before the call, so a handler can already read it through Error().
    FError = text;
    if (onError)
        onError(this);
}

void TMP3Info::SetText(QString& field, const QString& value, int length) {
    field = value.left(length);
    if (onChange)
        onChange(this);
}

void TMP3Info::SetGenreID(int value) {
    // The list has indexes 0 to 115, so 115 is kept while 116 and -1 both become 12.
    FGenreID = value < 0 || value >= Genres().size() ? OtherGenre : value;
    // A genre chosen by the caller replaces the byte read from the file; from here on Save writes
    // FGenreID.
    FReadGenre = -1;
    FGenre = Genres().at(FGenreID);
    if (onChange)
        onChange(this);
}

void TMP3Info::SetFilename(const QString& value) {
    FFilename = value;
    FSaved = false;
    FValid = true;
    QFile f(value);
    if (!QFileInfo(value).isFile()) {
        FValid = false;
        Fail(QStringLiteral("File doesn`t exist !"));
        return;
    }
    QByteArray tag;
    // A file shorter than a tag holds none.
    if (f.open(QIODevice::ReadOnly) && f.size() >= ID3v1TagSize && f.seek(f.size() - ID3v1TagSize))
        tag = f.read(ID3v1TagSize);
    if (tag.size() < ID3v1TagSize || !tag.startsWith("TAG")) {
        FValid = false;
        FTitle = FArtist = FAlbum = FYear = FComment = QString();
        FGenreID = OtherGenre;
        FReadGenre = -1;
        FGenre = Genres().at(FGenreID);
        Fail(QStringLiteral("Wrong file format or no ID3 Tag !"));
        return;
    }
    FTitle = RawField(tag, 3, 30);
    FArtist = RawField(tag, 33, 30);
    FAlbum = RawField(tag, 63, 30);
    FComment = RawField(tag, 97, 30);
    FYear = RawField(tag, 93, 4);
    // With a genre byte of 130, FReadGenre stays 130 and FGenreID becomes 12, so an untouched
    // genre survives a Save.
    FGenreID = FReadGenre = std::uint8_t(tag[127]);
    if (FGenreID >= Genres().size())
        FGenreID = OtherGenre;
    FGenre = Genres().at(FGenreID);
    if (onChangeFile)
        onChangeFile(this);
}

bool TMP3Info::MakeWritable() {
    QFile f(FFilename);
    if (!(f.permissions() & QFileDevice::WriteOwner))
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
    if (f.permissions() & QFileDevice::WriteOwner)
        return true;
    Fail(QStringLiteral("Can´t write ID3 tag information !"));
    return false;
}

void TMP3Info::Save() {
    FSaved = false;
    if (!QFileInfo(FFilename).isFile()) {
        FValid = false;
        Fail(QStringLiteral("File doesn`t exist or is not valid !"));
        return;
    }
    // The block starts as all spaces and each put overwrites as many bytes as its text has. The
    // fields were cut to their lengths on reading or setting, so none runs into the next.
    QByteArray tag(ID3v1TagSize, ' ');
    auto put = [&](int offset, const QString& text) {
        const QByteArray bytes = text.toLatin1();
        tag.replace(offset, bytes.size(), bytes);
    };
    put(0, QStringLiteral("TAG"));
    put(3, FTitle);
    put(33, FArtist);
    put(63, FAlbum);
    put(97, FComment);
    put(93, FYear);
    // A genre byte beyond the list reads as Other but is written back as it was.
    tag[127] = char(FReadGenre >= 0 ? FReadGenre : FGenreID);
    if (!MakeWritable())
        return;
    // Whether to overwrite is decided by the file itself, so that saving twice leaves
    // one tag.
    if (WriteID3v1Block(FFilename, tag)) {
        FSaved = true;
        FValid = true;
    }
}

void TMP3Info::RemoveID3() {
    if (!QFileInfo(FFilename).isFile()) {
        Fail(QStringLiteral("File doesn`t exist !"));
        return;
    }
    // The file may have changed since it was read: cut only a tag that is there.
    if (!FileHasID3v1(FFilename)) {
        FValid = false;
        Fail(QStringLiteral("File is already untagged !"));
        return;
    }
    if (!MakeWritable())
        return;
    QFile f(FFilename);
    if (!f.open(QIODevice::ReadWrite)) {
        Fail(QStringLiteral("Could not open file !"));
        return;
    }
    if (f.resize(f.size() - ID3v1TagSize))
        FValid = false;
}
