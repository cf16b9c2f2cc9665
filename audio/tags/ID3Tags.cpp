/*
 * Reads, edits and writes the 128-byte tag at the end of a file. Parsing fills the fields from
 * fixed offsets, the setters change them and set Modified, and building lays them out again at the
 * same offsets. CommentIs30 links the steps: it tells whether the comment has all 30 bytes or
 * gives its last two to a zero and the track number. The file functions recognise an existing tag
 * by its first three bytes, so saving replaces it instead of adding a second.
 */
#include "audio/tags/ID3Tags.h"

#include "platform/runtime/StreamErrors.h"

#include <QFile>
#include <stdexcept>

const QStringList& ID3v1GenreList() {
    // The position in the list is the genre byte, so names must not be reordered or removed, and
    // none may contain a comma. The list is split once, on the first call.
    static const QStringList names =
        QString::fromUtf8(
            "Blues,Classic Rock,Country,Dance,Disco,Funk,Grunge,Hip-Hop,Jazz,Metal,New "
            "Age,Oldies,Other,Pop,R&B,Rap,"
            "Reggae,Rock,Techno,Industrial,Alternative,Ska,Death "
            "Metal,Pranks,Soundtrack,Euro-Techno,Ambient,Trip-Hop,"
            "Vocal,Jazz+Funk,Fusion,Trance,Classical,Instrumental,Acid,House,Game,Sound "
            "Clip,Gospel,Noise,AlternRock,"
            "Bass,Soul,Punk,Space,Meditative,Instrumental Pop,Instrumental Rock,Ethnic,Gothic,Darkwave,"
            "Techno-Industrial,Electronic,Pop-Folk,Eurodance,Dream,Southern Rock,Comedy,Cult,Gangsta,Top 40,"
            "Christian Rap,Pop/Funk,Jungle,Native American,Cabaret,New "
            "Wave,Psychedelic,Rave,Showtunes,Trailer,Lo-Fi,"
            "Tribal,Acid Punk,Acid Jazz,Polka,Retro,Musical,Rock & Roll,Hard Rock,Folk,Folk/Rock,National "
            "Folk,Swing,"
            "Fast Fusion,Bebob,Latin,Revival,Celtic,Bluegrass,Avantgarde,Gothic Rock,Progressive Rock,"
            "Psychedelic Rock,Symphonic Rock,Slow Rock,Big Band,Chorus,Easy "
            "Listening,Acoustic,Humour,Speech,Chanson,"
            "Opera,Chamber Music,Sonata,Symphony,Booty Bass,Primus,Porn Groove,Satire,Slow "
            "Jam,Club,Tango,Samba,"
            "Folklore,Ballad,Power Ballad,Rhythmic Soul,Freestyle,Duet,Punk Rock,Drum "
            "Solo,Acapella,Euro-House,"
            "Dance Hall,Goa,Drum & Bass,Club-House,Hardcore,Terror,Indie,BritPop,Negerpunk,Polsk Punk,Beat,"
            "Christian Gangs,Heavy Metal,Black Metal,Crossover,Contemporary Ch?,Cristian Rock,Merengue,Salsa,"
            "Thrash Metal,Anime,JPop,Synthpop")
            .split(',');
    return names;
}

bool FileHasID3v1(const QString& fileName) {
    QFile f(fileName);
    // The size is tested before the seek, as a shorter file would give a negative position.
    if (!f.open(QIODevice::ReadOnly) || f.size() < ID3v1TagSize || !f.seek(f.size() - ID3v1TagSize))
        return false;
    return f.read(3) == "TAG";
}

bool WriteID3v1Block(const QString& fileName, const QByteArray& tag, QString* error) {
    QFile f(fileName);
    // ReadWrite keeps the existing content and creates a file that is missing.
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    qint64 at = f.size();
    // An old tag moves the write position back to its start: with 1000 bytes ending in a tag,
    // writing starts at 872, else at 1000.
    if (at >= ID3v1TagSize && f.seek(at - ID3v1TagSize) && f.read(3) == "TAG")
        at -= ID3v1TagSize;
    // The seek is needed again because the check above moved the position. flush brings out errors
    // that buffering would hold back.
    const bool ok = f.seek(at) && f.write(tag) == tag.size() && f.flush();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

namespace {

// A field's text: up to its first zero byte, without trailing blanks and control bytes.
QString FieldText(const std::uint8_t* p, int length) {
    int n = 0;
    while (n < length && p[n] != 0)
        ++n;
    // The bytes are unsigned, so Latin-1 letters from 0x80 up are not taken for control bytes.
    while (n > 0 && p[n - 1] <= ' ')
        --n;
    return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
}

// Cuts the text to the field or fills it up with blanks, which FieldText removes again on reading.
void PutField(std::uint8_t* p, int length, const QString& text) {
    const QByteArray bytes = text.left(length).toLatin1();
    for (int i = 0; i < length; ++i)
        p[i] = i < bytes.size() ? std::uint8_t(bytes[i]) : ' ';
}

} // namespace

void TID3v1Tag::ParseBuffer(const std::uint8_t* b, std::int64_t length) {
    // Reset before the check, so data without a tag leaves both false; the other fields then keep
    // their earlier values.
    Exists = Modified = false;
    if (length < ID3v1TagSize || b[0] != 'T' || b[1] != 'A' || b[2] != 'G')
        return;
    Exists = true;
    Title = FieldText(b + 3, 30);
    Artist = FieldText(b + 33, 30);
    Album = FieldText(b + 63, 30);
    Year = FieldText(b + 93, 4);
    Comment = FieldText(b + 97, 30);
    // A zero at byte 125 followed by a non-zero byte 126 marks a track number. That zero also ends
    // the comment for FieldText, which is why 30 bytes can be passed above in either case.
    if (b[125] != 0) {
        CommentIs30 = true;
        Track = 0;
    } else if (b[126] != 0) {
        CommentIs30 = false;
        Track = b[126];
    } else {
        CommentIs30 = true;
        Track = 0;
    }
    GenreID = b[127];
    // A genre byte beyond the list keeps its number but has an empty name.
    Genre = GenreID < ID3v1GenreList().size() ? ID3v1GenreList().at(GenreID) : QString();
}

void TID3v1Tag::ReadFromStream(QIODevice& stream, std::int64_t size) {
    if (size < ID3v1TagSize) {
        Exists = false;
        return;
    }
    // From position 0 with size 1000, bytes 872 to 999 are read. A failed seek gives an empty
    // array, which ParseBuffer treats as no tag.
    const QByteArray bytes =
        stream.seek(stream.pos() + size - ID3v1TagSize) ? stream.read(ID3v1TagSize) : QByteArray();
    ParseBuffer(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
}

// The value is cut to its field's length before it is compared, so a text that differs only beyond
// that length does not set Modified. Unknown codes are ignored.
void TID3v1Tag::SetField(int code, const QString& value) {
    QString* field;
    int length;
    switch (code) {
    case 1:
        field = &Title, length = 30;
        break;
    case 2:
        field = &Artist, length = 30;
        break;
    case 3:
        field = &Year, length = 4;
        break;
    case 4:
        field = &Album, length = 30;
        break;
    case 5:
        field = &Comment, length = CommentIs30 ? 30 : 28;
        break;
    default:
        return;
    }
    const QString text = value.left(length);
    if (text != *field) {
        *field = text;
        Modified = true;
    }
}

void TID3v1Tag::SetGenre(int number) {
    if (number != GenreID) {
        GenreID = number;
        Modified = true;
    }
}

void TID3v1Tag::SetTrack(int number) {
    if (number != Track) {
        Track = number;
        // Track 0 means no track, which gives the comment its last two bytes back.
        CommentIs30 = number == 0;
        Modified = true;
    }
}

void TID3v1Tag::BuildBuffer(std::uint8_t* b, std::int64_t length) {
    if (length < ID3v1TagSize)
        throw std::runtime_error("TID3v1Tag.Save: Buffer too small");
    b[0] = 'T', b[1] = 'A', b[2] = 'G';
    PutField(b + 3, 30, Title);
    PutField(b + 33, 30, Artist);
    PutField(b + 63, 30, Album);
    PutField(b + 93, 4, Year);
    PutField(b + 97, 30, Comment);
    // This must follow the comment, whose last two bytes it overwrites. Without a track, a short
    // comment leaves a blank at byte 125, so ParseBuffer sees no track number.
    if (!CommentIs30) {
        b[125] = 0;
        b[126] = std::uint8_t(Track);
    }
    b[127] = std::uint8_t(GenreID);
    Modified = false;
}

void TID3v1Tag::WriteToStream(QIODevice& stream) {
    std::uint8_t b[ID3v1TagSize];
    BuildBuffer(b, sizeof b);
    stream.write(reinterpret_cast<const char*>(b), sizeof b);
}

// Replaces the tag at the file's end or appends one, and throws with the file's error text if that
// fails.
void TID3v1Tag::SaveToFile(const QString& fileName) {
    std::uint8_t b[ID3v1TagSize];
    BuildBuffer(b, sizeof b);
    QString error;
    if (!WriteID3v1Block(fileName, QByteArray(reinterpret_cast<const char*>(b), sizeof b), &error))
        throw EFOpenError(fileName, error);
}
