// The frame readers of TBUId3v2. Each is handed exactly its frame's data and reads
// nothing beyond it: a field the data does not hold is 0 or empty.

#include "audio/tags/BUId3v2.h"

#include "audio/tags/ID3v2Text.h"

#include <QImageReader>
#include <algorithm>
#include <iterator>

namespace {

// The data after its first n bytes (none when it is shorter).
QByteArrayView After(QByteArrayView data, qsizetype n) {
    // Clamping lets a reader step past a field without checking its length first: sliced needs an
    // offset no larger than the size, so dropping 5 bytes from a 3-byte view gives an empty one.
    return data.sliced(std::min(n, data.size()));
}

// The encoding a frame's first byte names; an empty frame is Latin-1.
TId3Encoding EncodingOf(QByteArrayView data) {
    // A byte above 3 becomes UTF-16 through Id3Encoding's default case; ReadUserText picks Latin-1
    // for it instead.
    return data.isEmpty() ? TId3Encoding::Latin1 : Id3Encoding(Id3Bytes(data)[0]);
}

// A number as text; NULs and blanks around it are no part of it, and a text that is no
// number reads 0.
int TextInteger(QString text) {
    // The text is a copy because remove edits it in place. toInt also fails outside the range of
    // int, so such a number gives 0 as well.
    bool ok = false;
    const int value = text.remove(QChar(0)).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// A code's text: a terminator the tag left after it is no part of the code.
QString CodeText(const QString& text) {
    // The lookups compare whole texts, so "DIG" with a NUL left behind it would not be found. Of
    // several codes parted by NULs, the first is taken.
    return text.section(QChar(0), 0, 0);
}

// Empty parts are kept: "A//B" adds "A", an empty entry and "B", and an empty text adds one empty
// entry. The list is extended, so a second frame with the same id adds to the first.
void AppendSplit(QStringList& list, const QString& text) {
    list += text.split(QLatin1Char('/'));
}

// Codes follow each other without a separator, so "engfre" is cut into "eng" and "fre". The loop
// stops at three characters or fewer and the last append takes that remainder, so even an empty
// value adds one entry.
void AppendLanguages(QStringList& list, const QString& value) {
    QString text = CodeText(value);
    while (text.size() > 3) {
        list.append(LanguageName(text.left(3)));
        text.remove(0, 3);
    }
    list.append(LanguageName(text));
}

// Ties a frame id to the code that stores its text. A function is used because the fields differ
// in type and conversion; the lambdas must capture nothing, or they would not convert to this
// plain pointer.
struct TTextTarget {
    const char* Id;
    void (*Set)(TBUId3Text& t, const QString& v);
};

// Rows that assign replace an earlier value, while the list rows add to it. TYER and TDRC share
// Year, so the later frame wins; for TDRC, "2004-05-12" is cut to "2004".
const TTextTarget TextTargets[] = {
    {"TALB", [](TBUId3Text& t, const QString& v) { t.Album = v; }},
    {"TBPM", [](TBUId3Text& t, const QString& v) { t.BPM = TextInteger(v); }},
    {"TCOM", [](TBUId3Text& t, const QString& v) { AppendSplit(t.Composer, v); }},
    {"TCON", [](TBUId3Text& t, const QString& v) { t.ContentGroup = v; }},
    {"TCOP", [](TBUId3Text& t, const QString& v) { t.Copyright = v; }},
    {"TDAT", [](TBUId3Text& t, const QString& v) { t.Date = v; }},
    {"TDLY", [](TBUId3Text& t, const QString& v) { t.PlaylistDelay = TextInteger(v); }},
    {"TENC", [](TBUId3Text& t, const QString& v) { t.EncodedBy = v; }},
    {"TEXT", [](TBUId3Text& t, const QString& v) { AppendSplit(t.Lyricists, v); }},
    {"TFLT", [](TBUId3Text& t, const QString& v) { t.FileType = FileTypeOf(CodeText(v)); }},
    {"TIME", [](TBUId3Text& t, const QString& v) { t.Time = v; }},
    {"TIT1", [](TBUId3Text& t, const QString& v) { t.ContentGroup = v; }},
    {"TIT2", [](TBUId3Text& t, const QString& v) { t.ContentDescription = v; }},
    {"TIT3", [](TBUId3Text& t, const QString& v) { t.SubTitle = v; }},
    {"TKEY", [](TBUId3Text& t, const QString& v) { t.InitialKey = v; }},
    {"TLAN", [](TBUId3Text& t, const QString& v) { AppendLanguages(t.Languages, v); }},
    {"TLEN", [](TBUId3Text& t, const QString& v) { t.Length = v; }},
    {"TMED", [](TBUId3Text& t, const QString& v) { t.MediaType = MediaTypeOf(CodeText(v)); }},
    {"TOAL", [](TBUId3Text& t, const QString& v) { t.OriginalTitle = v; }},
    {"TOFN", [](TBUId3Text& t, const QString& v) { t.OriginalFileName = v; }},
    {"TOLY", [](TBUId3Text& t, const QString& v) { AppendSplit(t.OriginalLyricists, v); }},
    {"TOPE", [](TBUId3Text& t, const QString& v) { AppendSplit(t.OriginalArtist, v); }},
    {"TORY", [](TBUId3Text& t, const QString& v) { t.OriginalReleaseYear = v; }},
    {"TOWN", [](TBUId3Text& t, const QString& v) { t.FileOwner = v; }},
    {"TPE1", [](TBUId3Text& t, const QString& v) { AppendSplit(t.Performers, v); }},
    {"TPE2", [](TBUId3Text& t, const QString& v) { t.Band = v; }},
    {"TPE3", [](TBUId3Text& t, const QString& v) { t.Conductor = v; }},
    {"TPE4", [](TBUId3Text& t, const QString& v) { t.ModifiedBy = v; }},
    {"TPOS", [](TBUId3Text& t, const QString& v) { t.PartOf = v; }},
    {"TPUB", [](TBUId3Text& t, const QString& v) { t.Publisher = v; }},
    {"TRCK", [](TBUId3Text& t, const QString& v) { t.TrackNumber = v; }},
    {"TRDA", [](TBUId3Text& t, const QString& v) { t.recordingDate = v; }},
    {"TRSN", [](TBUId3Text& t, const QString& v) { t.InternetRadioName = v; }},
    {"TRSO", [](TBUId3Text& t, const QString& v) { t.InternetRadioOwner = v; }},
    {"TSIZ", [](TBUId3Text& t, const QString& v) { t.Size = TextInteger(v); }},
    {"TSRC", [](TBUId3Text& t, const QString& v) { t.ISRC = v; }},
    {"TSSE", [](TBUId3Text& t, const QString& v) { t.EncodingSoftware = v; }},
    {"TYER", [](TBUId3Text& t, const QString& v) { t.Year = v; }},
    // ID3v2.4 keeps whole time stamps where ID3v2.3 kept years.
    {"TDRC", [](TBUId3Text& t, const QString& v) { t.Year = v.left(4); }},
    {"TDOR", [](TBUId3Text& t, const QString& v) { t.OriginalReleaseYear = v.left(4); }},
};

// A member pointer is enough here, since each target is a QString that takes the URL unchanged.
struct TUrlTarget {
    const char* Id;
    QString TBUId3Web::*Field;
};

const TUrlTarget UrlTargets[] = {
    {"WCOM", &TBUId3Web::CommercialInfo},
    {"WCOP", &TBUId3Web::LegalInfo},
    {"WOAF", &TBUId3Web::OfficialAudio},
    {"WOAR", &TBUId3Web::OfficialArtist},
    {"WOAS", &TBUId3Web::OfficialAudioSource},
    {"WORS", &TBUId3Web::InternetRadioStation},
    {"WPAY", &TBUId3Web::Payment},
    {"WPUB", &TBUId3Web::Publishers},
};

// Finds the row for a frame id by linear search, or returns null. Comparing a QByteArray with a C
// string compares their characters, not the pointers. T can be any row type with an Id.
template <typename T, std::size_t N> const T* FindTarget(const T (&targets)[N], const QByteArray& id) {
    const T* found =
        std::find_if(std::begin(targets), std::end(targets), [&](const T& t) { return id == t.Id; });
    return found == std::end(targets) ? nullptr : found;
}

// A picture decoded from memory: in the format its MIME type names, else in the one its
// bytes show.
QImage DecodePicture(QByteArrayView data, const QString& mimeType) {
    QImage image;
    // A MIME type without a matching reader, such as an empty one, gives no formats, so control
    // goes straight to the detection below.
    for (const QByteArray& format : QImageReader::imageFormatsForMimeType(mimeType.toLatin1()))
        if (image.loadFromData(data, format.constData()))
            return image;
    // The result is not tested because a failed load leaves the image null, which is what
    // ReadPicture checks.
    image.loadFromData(data);
    return image;
}

} // namespace

// Sends a frame to its reader by id. The first letter decides for T and W frames, so their readers
// also get ids they have no row for and drop them; other unlisted ids are ignored here. PCNT is
// taken only from exactly 4 bytes, any other length storing 0, and MCDI is cut to
// MaxMusicCDIdentifier bytes.
void TBUId3v2::ReadFrame(const QByteArray& id, QByteArrayView data) {
    if (id.startsWith('T'))
        ReadTextFrame(id, data);
    else if (id.startsWith('W'))
        ReadUrlFrame(id, data);
    else if (id == "IPLS")
        ReadInvolvedPeople(data);
    else if (id == "MCDI")
        FMusicCDIdentifier = data.first(std::min<qsizetype>(data.size(), MaxMusicCDIdentifier)).toByteArray();
    else if (id == "APIC")
        ReadPicture(data);
    else if (id == "PCNT")
        FPlayCounter = data.size() == 4 ? BigEndian32(Id3Bytes(data)) : 0;
    else if (id == "POPM")
        ReadPopularimeter(data);
    else if (id == "OWNE")
        ReadOwner(data);
    else if (id == "ETCO")
        ReadEvents(data);
}

// TXXX is split off first because it holds a description and a value, not one text. For the rest,
// byte 0 gives the encoding and the text starts at byte 1. DecodeId3Text keeps terminators as
// NULs, which is why the number and code setters strip them.
void TBUId3v2::ReadTextFrame(const QByteArray& id, QByteArrayView data) {
    if (id == "TXXX") {
        ReadUserText(data);
        return;
    }
    if (const TTextTarget* target = FindTarget(TextTargets, id))
        target->Set(FTexts, DecodeId3Text(After(data, 1), EncodingOf(data)));
}

void TBUId3v2::ReadUserText(QByteArrayView data) {
    // Encoding values that name no encoding read as Latin-1 here.
    const std::uint8_t byte = data.isEmpty() ? 0 : Id3Bytes(data)[0];
    // Byte 7, for example, gives Latin-1 here, where EncodingOf would give UTF-16.
    const TId3Encoding encoding = byte >= 1 && byte <= 3 ? Id3Encoding(byte) : TId3Encoding::Latin1;
    const QByteArrayView rest = After(data, 1);
    const TId3String description = ReadId3String(rest, encoding);
    // Consumed includes the terminator, so the value starts right after it: for Latin-1 "key",
    // NUL, "value" it is 4. Without a terminator everything is description and the value is empty.
    FUserDefinedText.AddItem(description.Text, DecodeId3Text(After(rest, description.Consumed), encoding));
}

// WXXX has an encoding byte that applies to its description only; the URL after it is always
// Latin-1. The other URL frames have no such byte, so their text starts at byte 0.
void TBUId3v2::ReadUrlFrame(const QByteArray& id, QByteArrayView data) {
    if (id == "WXXX") {
        const QByteArrayView rest = After(data, 1);
        const TId3String description = ReadId3String(rest, EncodingOf(data));
        FUserDefinedWeb.AddItem(description.Text, QString::fromLatin1(After(rest, description.Consumed)));
    } else if (const TUrlTarget* target = FindTarget(UrlTargets, id)) {
        FWeb.*target->Field = QString::fromLatin1(data);
    }
}

void TBUId3v2::ReadInvolvedPeople(QByteArrayView data) {
    // Zero-terminated strings alternate involvement and person.
    const TId3Encoding encoding = EncodingOf(data);
    // The strings "mixer", "A", "producer", each terminated, add the pair mixer/A in the loop;
    // "producer" is still pending when the data ends and is added below with an empty person.
    QByteArrayView rest = After(data, 1);
    QString involvement, person;
    bool onPerson = false;
    while (!rest.isEmpty()) {
        const TId3String s = ReadId3String(rest, encoding);
        rest = After(rest, s.Consumed);
        (onPerson ? person : involvement) = s.Text;
        // A string without a terminator has used up the data, so the pair it belongs to is left
        // for the check after the loop.
        if (!s.Terminated)
            break;
        if (onPerson) {
            FInvolvedPeople.AddItem(involvement, person);
            // Both are cleared once stored, so the check after the loop cannot add a finished pair
            // again.
            involvement.clear();
            person.clear();
        }
        onPerson = !onPerson;
    }
    if (!involvement.isEmpty() || !person.isEmpty())
        FInvolvedPeople.AddItem(involvement, person);
}

// The fields have no offsets of their own, so each must be read in order to find the next:
// encoding byte, MIME type, kind byte, description, image bytes. The MIME type is Latin-1 whatever
// the encoding byte says; that byte governs the description.
void TBUId3v2::ReadPicture(QByteArrayView data) {
    const TId3Encoding encoding = EncodingOf(data);
    QByteArrayView rest = After(data, 1);
    const TId3String mime = ReadId3String(rest, TId3Encoding::Latin1);
    rest = After(rest, mime.Consumed);
    const int type = rest.isEmpty() ? 0 : Id3Bytes(rest)[0];
    rest = After(rest, 1);
    const TId3String description = ReadId3String(rest, encoding);
    rest = After(rest, description.Consumed);
    // The kind comes straight from the data and can be up to 255, so it is checked before it
    // serves as an index below.
    if (type >= TBUIdPictures::Count)
        return;
    TBUIdPicture picture;
    picture.Image = DecodePicture(rest, mime.Text);
    // The original bytes and MIME type are kept only for an image that decoded.
    if (!picture.Image.isNull()) {
        picture.Data = rest.toByteArray();
        picture.MimeType = mime.Text;
    }
    // A picture that does not decode leaves its kind empty.
    FImages.Pictures.SetItem(type, picture);
    // Written for an empty picture too, so that no description stands beside a kind without an
    // image.
    FImages.Infos.SetItem(type, picture.IsEmpty() ? QString() : description.Text);
}

// This frame has no encoding byte: the address starts at byte 0, followed by one rating byte and
// the counter.
void TBUId3v2::ReadPopularimeter(QByteArrayView data) {
    const TId3String email = ReadId3String(data, TId3Encoding::Latin1);
    const QByteArrayView rest = After(data, email.Consumed);
    FPopularimeter.UserEmail = email.Text;
    FPopularimeter.Rating = rest.isEmpty() ? 0 : Id3Bytes(rest)[0];
    // Five bytes are needed, the rating and a 32-bit counter. A shorter counter reads 0, and bytes
    // beyond the fifth are ignored.
    FPopularimeter.Counter = rest.size() >= 5 ? BigEndian32(Id3Bytes(rest) + 1) : 0;
}

// The price is stored before the length check, so a frame cut off in its date still gives a price,
// while date and seller keep their values. Price is Latin-1; only the seller follows the encoding
// byte.
void TBUId3v2::ReadOwner(QByteArrayView data) {
    const TId3Encoding encoding = EncodingOf(data);
    QByteArrayView rest = After(data, 1);
    const TId3String price = ReadId3String(rest, TId3Encoding::Latin1);
    FOwner.Price = price.Text;
    rest = After(rest, price.Consumed);
    if (rest.size() < 8)
        return;
    // YYYYMMDD, each character taken as its distance from "0".
    int d[8];
    for (int i = 0; i < 8; ++i)
        d[i] = int(Id3Bytes(rest)[i]) - '0';
    // "20040512" gives the digits 2,0,0,4,0,5,1,2 and so year 2004, month 5, day 12.
    const int year = 1000 * d[0] + 100 * d[1] + 10 * d[2] + d[3];
    const QDate date(year, 10 * d[4] + d[5], 10 * d[6] + d[7]);
    // A character that is no digit can still form a date: ":" counts as 10, so ":000" would be
    // year 10000, which QDate accepts. Hence the year range. A rejected date leaves DatePurchased
    // as it was, and the seller is still read.
    if (date.isValid() && year >= 1 && year <= 9999)
        FOwner.DatePurchased = date;
    FOwner.Seller = DecodeId3Text(After(rest, 8), encoding);
}

// Byte 0 is the time stamp format; 5-byte records follow, each an event code and a 32-bit
// big-endian time.
void TBUId3v2::ReadEvents(QByteArrayView data) {
    if (data.isEmpty())
        return;
    TimeStampFormat = Id3Bytes(data)[0];
    // The step is in the loop header so that continue also moves past a skipped record's time.
    // Fewer than 5 bytes left at the end are ignored.
    for (QByteArrayView rest = After(data, 1); rest.size() >= 5; rest = After(rest, 5)) {
        const std::uint8_t code = Id3Bytes(rest)[0];
        TBUId3EventType type;
        // Codes up to 0x14 are cast directly, so the enumerators for them must keep the values of
        // the codes.
        if (code <= 0x14)
            type = TBUId3EventType(code);
        else if (code == 0xFD)
            type = etAudioEnd;
        else if (code == 0xFE)
            type = etAudioFileEnds;
        else
            continue; // a code this table has no event type for
        // Events is not cleared here, so the limit covers the events of several frames together;
        // further records are read but not stored.
        if (Events.size() < std::size_t(MaxEvents))
            Events.push_back({std::int32_t(BigEndian32(Id3Bytes(rest) + 1)), type});
    }
}
