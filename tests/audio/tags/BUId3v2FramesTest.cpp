// The frame catalogue: each frame kind's layout, the text encodings, lenient values, and
// tags written by outside taggers read as those taggers read them back.

#include "Id3v2Fixture.h"

#include "support/Id3v2Tags.h"
#include "support/MpegFrames.h"
#include "support/Tools.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <vector>

namespace {

// The size of 6 x 4 is how later tests recognise this picture after decoding. JPEG is lossy, so
// they compare the size or the encoded bytes, not the pixels.
QByteArray Jpeg() {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A 1 x 1 GIF, which Qt reads and does not write.
const QByteArray Gif =
    Raw("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00!\xF9\x04\x01\x00\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;");

// The events a tag holds, as CheckEvent fires them over the whole time line.
std::vector<std::pair<int, TBUId3EventType>> Events(TBUId3v2& tag) {
    std::vector<std::pair<int, TBUId3EventType>> fired;
    tag.OnEventTiming = [&](QObject*, int stamp, TBUId3EventType type) { fired.emplace_back(stamp, type); };
    // Moves the tag's time line to the very start, and the clear below drops whatever that step
    // fires, so what is returned comes from one pass over the full range.
    tag.CheckEvent(INT32_MIN);
    fired.clear();
    tag.CheckEvent(INT32_MAX);
    return fired;
}

// The list has a current item instead of indexed access: each step selects an item, then calls the
// two readers, which look at the current one. The list is left on its last item.
QStringList Pairs(TBUId3PairList& list, const std::function<QString()>& first,
                  const std::function<QString()>& second) {
    QStringList pairs;
    for (int i = 0; i < list.ItemCount(); ++i) {
        list.SetItemIndex(i);
        pairs.append(first() + "=" + second());
    }
    return pairs;
}
// Each entry reads "description=value", so a whole list can be compared in one expectation; the
// two helpers below do the same for links and for people.
QStringList UserTexts(TBUId3v2& t) {
    TBUID3UDText& l = t.UserDefinedText();
    return Pairs(
        l, [&] { return l.Description(); }, [&] { return l.Value(); });
}
QStringList UserUrls(TBUId3v2& t) {
    TBUID3UDUrl& l = t.UserDefinedWeb();
    return Pairs(
        l, [&] { return l.Description(); }, [&] { return l.URL(); });
}
QStringList People(TBUId3v2& t) {
    TBUIdIpl& l = t.InvolvedPeople();
    return Pairs(
        l, [&] { return l.Job(); }, [&] { return l.Person(); });
}

// Built from a character because a string literal passed as a C string would end at the NUL and
// give an empty text.
const QString Nul(1, QChar(0));

} // namespace

// Each case puts a few frames into one tag, loads it and checks the fields they should fill.
// Frames are joined in file order, which matters where a later frame adds to an earlier one or
// overrides it.
TEST_F(Id3v2Test, EachFrameKindReadsItsLayout) {
    const QByteArray jpeg = Jpeg();
    struct Case {
        const char* Name;
        QByteArray Body;
        std::function<void(TBUId3v2&)> Check;
    } cases[] = {
        {"TLAN",
         Id3Text("TLAN", "engfre") + Id3Text("TLAN", "xx") + Id3Text("TLAN", "ENG") +
             Id3Text("TLAN", "gerdeu"),
         [](TBUId3v2& t) {
             // Codes are taken three letters at a time and repeated frames add to the list. "xx"
             // is too short to be a code but still leaves an empty entry, and letter case does not
             // matter.
             EXPECT_EQ(t.Texts().Languages,
                       (QStringList{"English", "French", "", "English", "German", "German"}));
         }},
        {"TPE1",
         Id3Text("TPE1", "A/B") + Id3Text("TPE1", "C") + Id3Text("TCOM", "A//B") + Id3Text("TOPE", "A/"),
         [](TBUId3v2& t) {
             // The second TPE1 frame is appended to the names split from the first, not put in
             // their place.
             EXPECT_EQ(t.Texts().Performers, (QStringList{"A", "B", "C"}));
             // Empty parts between or after slashes are kept, so "A//B" gives three entries and
             // "A/" gives two.
             EXPECT_EQ(t.Texts().Composer, (QStringList{"A", "", "B"}));
             EXPECT_EQ(t.Texts().OriginalArtist, (QStringList{"A", ""}));
         }},
        {"TCON then TIT1", Id3Text("TCON", "(17)") + Id3Text("TIT1", "Live"),
         [](TBUId3v2& t) {
             EXPECT_EQ(t.Texts().ContentGroup, "Live");
             // TIT1 comes after TCON here, and its text is what Content() gives in place of
             // "(17)".
             EXPECT_EQ(t.Texts().Content(), "Live");
         }},
        {"TALB ending in a NUL", Id3Text("TALB", Raw("Album\x00")),
         [](TBUId3v2& t) { EXPECT_EQ(t.Texts().Album, "Album" + Nul); }},
        {"UTF-16 TIT2",
         Id3Frame("TIT2", Raw("\x01\xFF\xFE"
                              "A\x00"
                              "B\x00")),
         [](TBUId3v2& t) { EXPECT_EQ(t.Texts().ContentDescription, "AB"); }},
        {"TXXX",
         Id3Frame("TXXX", Raw("\x00mood\x00"
                              "calm")),
         [](TBUId3v2& t) {
             EXPECT_EQ(t.UserDefinedText().ItemCount(), 1);
             // Loading leaves the first item selected, so the two fields below can be read without
             // setting an index.
             EXPECT_EQ(t.UserDefinedText().ItemIndex(), 0);
             EXPECT_EQ(t.UserDefinedText().Description(), "mood");
             EXPECT_EQ(t.UserDefinedText().Value(), "calm");
         }},
        {"WXXX in UTF-16",
         Id3Frame("WXXX", Raw("\x01\xFF\xFE"
                              "x\x00\x00\x00"
                              "u")),
         [](TBUId3v2& t) { EXPECT_EQ(UserUrls(t), QStringList{"x=u"}); }},
        {"WCOM",
         Id3Frame("WCOM", "abc") + Id3Text("TIT2", "Title") + Id3Frame("WPUB", "p") + Id3Frame("WZZZ", "z"),
         [](TBUId3v2& t) {
             // Link frames other than WXXX have no encoding byte, so the text begins at the first
             // byte of the body. The unknown WZZZ is passed over without disturbing the others.
             EXPECT_EQ(t.Web().CommercialInfo, "abc");
             EXPECT_EQ(t.Web().Publishers, "p");
             EXPECT_EQ(t.Texts().ContentDescription, "Title");
         }},
        {"APIC",
         Id3Frame("APIC", Raw("\x00image/jpeg\x00\x03"
                              "front\x00") +
                              jpeg),
         [jpeg](TBUId3v2& t) {
             const TBUIdPicture& p = t.Images().Pictures.CoverFront();
             EXPECT_EQ(p.Image.size(), QSize(6, 4));
             // The encoded bytes are kept exactly as stored in the tag, next to the decoded image.
             EXPECT_EQ(p.Data, jpeg);
             EXPECT_EQ(p.MimeType, "image/jpeg");
             EXPECT_EQ(t.Images().Infos.CoverFront(), "front");
         }},
        {"TMED and TFLT", Id3Text("TMED", Raw("CD/DD\x00")) + Id3Text("TFLT", "MPG/3"),
         [](TBUId3v2& t) {
             // The terminator after "CD/DD" is not part of the code and must not prevent the
             // match.
             EXPECT_EQ(t.Texts().MediaType, mtCD_DDD);
             EXPECT_EQ(t.Texts().FileType, ftMPG3);
         }},
        {"TMED unknown", Id3Text("TMED", "cd") + Id3Text("TFLT", "mpg"),
         [](TBUId3v2& t) {
             // Codes are matched with their case: "cd" and "mpg" are not "CD" and "MPG", so both
             // fields fall back to unknown.
             EXPECT_EQ(t.Texts().MediaType, mtUNKONW);
             EXPECT_EQ(t.Texts().FileType, ftUNKNOW);
         }},
        {"ETCO",
         Id3Frame("ETCO", "\x02" + Id3Event(0x02, 1000) + Id3Event(0xFD, 90000) + Id3Event(0xFE, 95000) +
                              Id3Event(0x15, 3) + Id3Event(0x80, 4) + "\x01\x00"),
         [](TBUId3v2& t) {
             using E = std::vector<std::pair<int, TBUId3EventType>>;
             // Types 0x15 and 0x80 are dropped for their type and not their time, since Events
             // covers times 3 and 4 as well. The leftover at the end is shorter than the five
             // bytes of an event and is ignored.
             EXPECT_EQ(Events(t), (E{{1000, etIntroStart}, {90000, etAudioEnd}, {95000, etAudioFileEnds}}));
         }},
        {"OWNE",
         Id3Frame("OWNE", Raw("\x00"
                              "9.99\x00"
                              "20011224Shop")),
         [](TBUId3v2& t) {
             EXPECT_EQ(t.Owner().Price, "9.99");
             // The date is eight digits with no terminator, so the seller's name starts right
             // after it.
             EXPECT_EQ(t.Owner().DatePurchased, QDate(2001, 12, 24));
             EXPECT_EQ(t.Owner().Seller, "Shop");
         }},
        {"POPM and PCNT",
         Id3Frame("POPM", Raw("a@b\x00\xFF\x00\x01\x00\x02")) + Id3Frame("PCNT", Raw("\x00\x00\x01\x00")),
         [](TBUId3v2& t) {
             EXPECT_EQ(t.Popularimeter().UserEmail, "a@b");
             EXPECT_EQ(t.Popularimeter().Rating, 255);
             // Counters are stored with the high byte first: 00 01 00 02 is 0x10002, or 65,538,
             // and 00 00 01 00 in PCNT is 256.
             EXPECT_EQ(t.Popularimeter().Counter, 0x10002u);
             EXPECT_EQ(t.PlayCounter(), 256u);
         }},
        {"IPLS",
         Id3Frame("IPLS", Raw("\x00producer\x00P\x00mixer\x00M\x00"
                              "alone")),
         [](TBUId3v2& t) {
             // Entries alternate between job and person. An odd one at the end is kept as a job
             // with an empty person.
             EXPECT_EQ(People(t), (QStringList{"producer=P", "mixer=M", "alone="}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new tag for each case, so nothing carries over from the one before.
        TBUId3v2 tag;
        Load(tag, Id3Tag(c.Body));
        c.Check(tag);
    }
}

TEST_F(Id3v2Test, TextEncodingsDecodeIntoUnicodeInEveryFrame) {
    // One character for each range that matters: ASCII, Latin-1, and two beyond Latin-1. A reader
    // that fell back to single bytes would lose the last two.
    const QString text = QStringLiteral("A\u00e9\u0100\u0416");
    struct Case {
        const char* Name;
        std::uint8_t Encoding;
        QByteArray Bytes; // the text as that encoding writes it
        // Two zero bytes end a UTF-16 string and one ends a UTF-8 string. A search that stopped at
        // the first zero would cut UTF-16 text after the high or low byte of 'A'.
        QByteArray Terminator;
    } cases[] = {
        {"UTF-16 little-endian", 1, Utf16(text, true), Raw("\x00\x00")},
        {"UTF-16 big-endian", 1, Utf16(text, false), Raw("\x00\x00")},
        {"UTF-16 without a mark", 1, Utf16(text, false, false), Raw("\x00\x00")},
        {"UTF-16BE", 2, Utf16(text, false, false), Raw("\x00\x00")},
        {"UTF-8", 3, text.toUtf8(), Raw("\x00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray e(1, char(c.Encoding));
        // The text with its terminator, for fields that others follow. In the first two cases the
        // bytes include a byte order mark, so each string in a frame brings its own.
        const QByteArray s = c.Bytes + c.Terminator;
        TBUId3v2 tag;
        Load(tag, Id3Tag(Id3Frame("TIT2", e + c.Bytes) + Id3Frame("TPE1", e + s + c.Bytes) +
                         Id3Frame("TXXX", e + s + c.Bytes) + Id3Frame("WXXX", e + s + "http://u") +
                         Id3Frame("IPLS", e + s + s + s) +
                         Id3Frame("APIC", e + "image/gif" + '\0' + '\x03' + s + Gif) +
                         Id3Frame("OWNE", e + "1" + '\0' + "20011224" + c.Bytes)));
        EXPECT_EQ(tag.Texts().ContentDescription, text);
        EXPECT_EQ(tag.Texts().Performers, QStringList{text + Nul + text}); // the terminator stays
        EXPECT_EQ(UserTexts(tag), QStringList{text + "=" + text});
        // The link itself is in single bytes whatever the encoding byte says; the encoding applies
        // to the description only.
        EXPECT_EQ(UserUrls(tag), QStringList{text + "=http://u"});
        // Three strings make one full pair and a job left without a person.
        EXPECT_EQ(People(tag), QStringList{text + "=" + text} << text + "=");
        EXPECT_EQ(tag.Images().Infos.CoverFront(), text);
        // The image decodes only if the description's terminator was measured correctly, since one
        // byte too many or too few would shift the start of the picture.
        EXPECT_EQ(tag.Images().Pictures.CoverFront().Image.size(), QSize(1, 1));
        EXPECT_EQ(tag.Owner().Seller, text);
    }
}

// One tag holds many bad or oversized frames in a row. Each must leave its own field at zero,
// empty or capped, and the good TALB frame at the very end shows that reading went on through all
// of them.
TEST_F(Id3v2Test, BadValuesReadAsZeroOrEmptyAndTheLoadGoesOn) {
    QByteArray events = "\x02";
    // More events than the reader keeps, so that its cap can be seen below.
    for (int i = 0; i < 1200; ++i)
        events += Id3Event(0x06, std::uint32_t(i));
    QByteArray mcdi;
    for (int i = 0; i < 1000; ++i)
        mcdi += char(i);
    // Longer than 65,535 characters, so a length held in 16 bits would cut it short.
    const QByteArray text(70000, 'x');

    TBUId3v2 tag;
    Load(tag, Id3Tag(Id3Text("TDLY", "") + Id3Text("TBPM", Raw("120\x00")) + Id3Text("TSIZ", "12 kB") +
                     Id3Frame("OWNE", Raw("\x00"
                                          "1\x00"
                                          "20011332")) +
                     Id3Frame("PCNT", Raw("\x00\x00\x00\x00\x07")) +
                     Id3Frame("APIC", Raw("\x00image/png\x00\x04"
                                          "broken\x00"
                                          "not a picture")) +
                     Id3Frame("APIC", Raw("\x00-->\x00\x05"
                                          "link\x00"
                                          "http://example.org/cover.jpg")) +
                     Id3Frame("APIC", Raw("\x00image/../../x\x00\x06"
                                          "climbing\x00") +
                                          Jpeg()) +
                     Id3Frame("APIC", Raw("\x00image/gif\x00\x15"
                                          "beyond\x00") +
                                          Gif) +
                     Id3Frame("ETCO", events) + Id3Frame("MCDI", mcdi) + Id3Text("TIT2", text) +
                     Id3Text("TALB", "After")));
    EXPECT_EQ(tag.Texts().PlaylistDelay, 0);
    EXPECT_EQ(tag.Texts().BPM, 120);
    // "12 kB" gives 0 and not 12: the text has to be a number as a whole, apart from a terminator
    // like the one after "120".
    EXPECT_EQ(tag.Texts().Size, 0);
    EXPECT_EQ(tag.Owner().Price, "1");
    // Month 13 is no date, so 1 January 1900 stands in for it. The price in front of it is still
    // read.
    EXPECT_EQ(tag.Owner().DatePurchased, QDate(1900, 1, 1));
    // This counter is five bytes long and is read as 0, not as the 7 it would spell out.
    EXPECT_EQ(tag.PlayCounter(), 0u);
    // Kind 4 holds bytes that are no picture and kind 5 a link where a picture should be. In both
    // cases the description is dropped along with the data.
    for (int kind : {4, 5}) {
        EXPECT_TRUE(tag.Images().Pictures.Item(kind).IsEmpty()) << kind;
        EXPECT_TRUE(tag.Images().Pictures.Item(kind).Data.isEmpty()) << kind;
        EXPECT_TRUE(tag.Images().Infos.Item(kind).isEmpty()) << kind;
    }
    // The MIME type names no format here; the bytes do.
    EXPECT_EQ(tag.Images().Pictures.Media().Image.size(), QSize(6, 4));
    // The MIME type is kept as the tag gives it, although decoding did not go by it.
    EXPECT_EQ(tag.Images().Pictures.Media().MimeType, "image/../../x");
    EXPECT_EQ(Events(tag).size(), std::size_t(TBUId3v2::MaxEvents));
    // Too long a disc identifier is cut, keeping its beginning, instead of being dropped.
    EXPECT_EQ(tag.MusicCDIdentifier(), mcdi.left(TBUId3v2::MaxMusicCDIdentifier));
    EXPECT_EQ(tag.Texts().ContentDescription, QString::fromLatin1(text));
    EXPECT_EQ(tag.Texts().Album, "After");

    // A later picture of a kind replaces the earlier one, a broken one empties it.
    Load(tag, Id3Tag(Id3Frame("APIC", Raw("\x00image/gif\x00\x03"
                                          "one\x00") +
                                          Gif) +
                     Id3Frame("APIC", Raw("\x00image/jpeg\x00\x03"
                                          "two\x00") +
                                          Jpeg())));
    // The size tells which picture won: 6 x 4 is the JPEG, while the earlier GIF is 1 x 1.
    EXPECT_EQ(tag.Images().Pictures.CoverFront().Image.size(), QSize(6, 4));
    EXPECT_EQ(tag.Images().Infos.CoverFront(), "two");
    Load(tag, Id3Tag(Id3Frame("APIC", Raw("\x00image/gif\x00\x03"
                                          "one\x00") +
                                          Gif) +
                     Id3Frame("APIC", Raw("\x00image/jpeg\x00\x03"
                                          "two\x00"
                                          "garbage"))));
    // The first picture is valid, but the later frame of the same kind replaces it even though its
    // bytes do not decode.
    EXPECT_TRUE(tag.Images().Pictures.CoverFront().IsEmpty());
    EXPECT_TRUE(tag.Images().Infos.CoverFront().isEmpty());
}

TEST_F(Id3v2Test, LanguageTableKeepsItsNamedEntries) {
    // German appears under both of its three-letter codes, "ger" and "deu". Upper case works too,
    // while codes that are not three letters long give an empty name. The names are compared
    // exactly as the table spells them.
    const std::pair<const char*, QString> entries[] = {
        {"eng", "English"},
        {"ger", "German"},
        {"deu", "German"},
        {"fre", "French"},
        {"zho", "Chinese"},
        {"ine", "Indo-European (Other)"},
        {"mak", "Macedonian"},
        {"ssw", "Siswant"},
        {"vol", QStringLiteral("Volap\u00fck")},
        {"ZHO", "Chinese"},
        {"xx", ""},
        {"", ""},
        {"en", ""},
    };
    for (const auto& [code, name] : entries)
        EXPECT_EQ(LanguageName(code), name) << code;
}

// mutagen's own reading of a tag, frame by frame, as JSON.
QJsonObject MutagenReading(const QString& path) {
    // With translate=False mutagen leaves the ID3v2.3 frames under their own names; otherwise it
    // would turn some into their 2.4 forms, TYER into TDRC for one. Binary data goes out as hex
    // because JSON has no type for raw bytes.
    const char* script = R"(
import json, sys
from mutagen.id3 import ID3
out = {}
for f in ID3(sys.argv[1], translate=False).values():
    k = f.FrameID
    if k in ('TXXX', 'WXXX'):
        out.setdefault(k, []).append([f.desc, f.text[0] if k == 'TXXX' else f.url])
    elif k == 'APIC':
        out.setdefault(k, []).append([int(f.type), f.desc, f.mime, f.data.hex()])
    elif k.startswith('T'): out[k] = list(f.text)
    elif k.startswith('W'): out[k] = f.url
    elif k == 'IPLS': out[k] = f.people
    elif k == 'POPM': out[k] = [f.email, f.rating, f.count]
    elif k == 'OWNE': out[k] = [f.price, f.date, f.seller]
    elif k == 'PCNT': out[k] = f.count
    elif k == 'MCDI': out[k] = f.data.hex()
    elif k == 'ETCO': out[k] = [f.format, f.events]
print(json.dumps(out))
)";
    const TToolResult r = RunTool("/usr/bin/python3", {"-c", script, path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // Output that is not valid JSON becomes an empty object, which the caller tests for before
    // using it.
    return QJsonDocument::fromJson(r.Out).object();
}

// exiftool's reading of some tags, one line each (duplicates included).
QStringList ExiftoolReading(const QString& path, const QStringList& tags) {
    // -a keeps duplicate tags, -s3 prints bare values without names, and the charset option has
    // single-byte ID3 text read as Latin-1.
    QStringList args{"-a", "-s3", "-charset", "id3=latin1"};
    // The group prefix limits the output to the ID3v2.3 tag.
    for (const QString& t : tags)
        args << "-ID3v2_3:" + t;
    return QString::fromUtf8(RunTool("exiftool", args << path).Out).split('\n', Qt::SkipEmptyParts);
}

// Reads one richly filled tag three ways, with TBUId3v2, mutagen and exiftool, and compares the
// values field by field. Most of the test consists of allowing for known differences in form,
// above all the terminators that this reader keeps and the tools remove.
TEST_F(Id3v2Test, RichID3v23TagReadsAsMutagenAndExiftoolReadIt) {
    QTemporaryDir dir;
    const QString path = MakeRichId3v23(dir.filePath("rich.mp3"));
    const QJsonObject m = MutagenReading(path);
    // Stops here if mutagen gave nothing, since the lookups below index into its arrays.
    ASSERT_FALSE(m.isEmpty());
    TBUId3v2 tag;
    // Setting the name is enough to read the tag; no separate load call follows.
    tag.SetFileName(path);
    EXPECT_TRUE(tag.TagPresent());
    EXPECT_DOUBLE_EQ(tag.Version(), 3.0);

    // mutagen ends every string it writes with a terminator, which the reader keeps as
    // a NUL; the second "TPE1" was written without one.
    auto text = [&](const char* id) { return m[id].toArray()[0].toString() + Nul; };
    const TBUId3Text& t = tag.Texts();
    const std::pair<const char*, QString> strings[] = {
        {"TALB", t.Album},
        {"TCOP", t.Copyright},
        {"TDAT", t.Date},
        {"TENC", t.EncodedBy},
        {"TIME", t.Time},
        {"TIT1", t.ContentGroup},
        {"TIT2", t.ContentDescription},
        {"TIT3", t.SubTitle},
        {"TKEY", t.InitialKey},
        {"TLEN", t.Length},
        {"TOAL", t.OriginalTitle},
        {"TOFN", t.OriginalFileName},
        {"TORY", t.OriginalReleaseYear},
        {"TOWN", t.FileOwner},
        {"TPE2", t.Band},
        {"TPE3", t.Conductor},
        {"TPE4", t.ModifiedBy},
        {"TPOS", t.PartOf},
        {"TPUB", t.Publisher},
        {"TRCK", t.TrackNumber},
        {"TRDA", t.recordingDate},
        {"TRSN", t.InternetRadioName},
        {"TRSO", t.InternetRadioOwner},
        {"TSRC", t.ISRC},
        {"TSSE", t.EncodingSoftware},
        {"TYER", t.Year},
        {"TCOM", t.Composer.join('/')},
        {"TEXT", t.Lyricists.join('/')},
        {"TOLY", t.OriginalLyricists.join('/')},
        {"TOPE", t.OriginalArtist.join('/')},
    };
    for (const auto& [id, value] : strings)
        EXPECT_EQ(value, text(id)) << id;
    EXPECT_EQ(t.ContentDescription, "AB\u0416" + Nul);
    // Only the first name ends in a NUL, because the second TPE1 frame was written without a
    // terminator.
    EXPECT_EQ(t.Performers, (QStringList{"A" + Nul, "B"}));
    EXPECT_EQ(m["TPE1"].toArray().toVariantList(), (QVariantList{"A", "B"}));
    // The helper adds a NUL to match the text fields; it is taken off again here, as toInt would
    // otherwise fail and return 0.
    EXPECT_EQ(t.BPM, text("TBPM").chopped(1).toInt());
    EXPECT_EQ(t.PlaylistDelay, text("TDLY").chopped(1).toInt());
    EXPECT_EQ(t.Size, text("TSIZ").chopped(1).toInt());
    // A code's terminator is no part of the code.
    EXPECT_EQ(t.FileType, ftMPG3);
    EXPECT_EQ(t.MediaType, mtCD_DDD);
    EXPECT_EQ(t.Languages, (QStringList{"English", "French"}));

    QStringList texts, urls;
    // Only the value gets the NUL: the terminator after the description separates the two and is
    // used up.
    for (const QJsonValue& p : m["TXXX"].toArray())
        texts << p[0].toString() + "=" + p[1].toString() + Nul;
    for (const QJsonValue& p : m["WXXX"].toArray())
        urls << p[0].toString() + "=" + p[1].toString() + Nul;
    EXPECT_EQ(UserTexts(tag), texts);
    EXPECT_EQ(UserUrls(tag), urls);
    const std::pair<const char*, QString> webs[] = {
        {"WCOM", tag.Web().CommercialInfo},
        {"WCOP", tag.Web().LegalInfo},
        {"WOAF", tag.Web().OfficialAudio},
        {"WOAR", tag.Web().OfficialArtist},
        {"WOAS", tag.Web().OfficialAudioSource},
        {"WORS", tag.Web().InternetRadioStation},
        {"WPAY", tag.Web().Payment},
        {"WPUB", tag.Web().Publishers},
    };
    for (const auto& [id, value] : webs)
        EXPECT_EQ(value, m[id].toString() + Nul) << id;
    QStringList people;
    for (const QJsonValue& p : m["IPLS"].toArray())
        people << p[0].toString() + "=" + p[1].toString();
    // Here the terminators separate jobs from persons, so neither side ends in a NUL.
    EXPECT_EQ(People(tag), people);
    EXPECT_EQ(m["POPM"].toArray().toVariantList(),
              (QVariantList{tag.Popularimeter().UserEmail, tag.Popularimeter().Rating,
                            qint64(tag.Popularimeter().Counter)}));
    const QJsonArray owne = m["OWNE"].toArray();
    EXPECT_EQ(tag.Owner().Price, owne[0].toString());
    EXPECT_EQ(tag.Owner().DatePurchased.toString("yyyyMMdd"), owne[1].toString());
    // The seller is the last field of its frame and keeps the terminator, unlike the price, whose
    // terminator marks where the date begins.
    EXPECT_EQ(tag.Owner().Seller, owne[2].toString() + Nul);
    EXPECT_EQ(qint64(tag.PlayCounter()), m["PCNT"].toInteger());
    EXPECT_EQ(tag.MusicCDIdentifier().toHex(), m["MCDI"].toString().toLatin1());
    using E = std::vector<std::pair<int, TBUId3EventType>>;
    // mutagen lists an event as type and time, while Events gives time and type: its 2 at 1,000 is
    // the intro start and its 6 at 5,000 the verse start.
    EXPECT_EQ(m["ETCO"].toArray()[1].toArray().toVariantList(),
              (QVariantList{QVariantList{2, 1000}, QVariantList{6, 5000}}));
    EXPECT_EQ(Events(tag), (E{{1000, etIntroStart}, {5000, etVerseStart}}));

    const QJsonArray pictures = m["APIC"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    for (const QJsonValue& p : pictures) {
        const int type = p[0].toInt();
        // The picture type stored in the frame is also the index into the pictures and their
        // descriptions.
        const TBUIdPicture& picture = tag.Images().Pictures.Item(type);
        EXPECT_EQ(tag.Images().Infos.Item(type), p[1].toString()) << type; // its terminator separates
        EXPECT_EQ(picture.MimeType, p[2].toString()) << type;
        EXPECT_EQ(picture.Data.toHex(), p[3].toString().toLatin1()) << type;
    }
    EXPECT_EQ(tag.Images().Pictures.CoverFront().Image.size(), QSize(16, 8));
    EXPECT_EQ(tag.Images().Pictures.BandLogo().Image.size(), QSize(8, 16));
    EXPECT_EQ(tag.Images().Pictures.CoverFront().Data, RichPictures().Png);
    EXPECT_EQ(tag.Images().Pictures.BandLogo().Data, RichPictures().Jpeg);

    // exiftool, a reader of its own, agrees.
    const QStringList exif = ExiftoolReading(path, {"Title", "Artist", "Album", "BeatsPerMinute", "Composer",
                                                    "UserDefinedText", "UserDefinedURL", "InvolvedPeople",
                                                    "CommercialURL", "PlayCounter", "PictureDescription"});
    const QStringList ours = {
        t.ContentDescription.chopped(1), "A", "B", t.Album.chopped(1), QString::number(t.BPM),
        t.Composer.join('/').chopped(1)};
    // The first six lines are compared in the order the tags were asked for. The remaining values
    // are only searched for, so their order does not matter.
    EXPECT_EQ(exif.mid(0, ours.size()), ours) << exif.join('|').toStdString();
    // exiftool puts the description in parentheses in front of the value, for links as well as for
    // texts.
    EXPECT_TRUE(exif.contains("(d\u0416) v\u0416")) << exif.join('|').toStdString();
    EXPECT_TRUE(exif.contains("(x\u0416) http://u.example/"));
    // exiftool joins the whole list with slashes, so both pairs appear in one line.
    EXPECT_TRUE(exif.contains("producer/P\u0416/mixer/M"));
    EXPECT_TRUE(exif.contains(tag.Web().CommercialInfo.chopped(1)));
    EXPECT_TRUE(exif.contains(QString::number(tag.PlayCounter())));
    EXPECT_TRUE(exif.contains(tag.Images().Infos.CoverFront()));
}

TEST_F(Id3v2Test, TagsOfId3v2AndEyeD3ReadAsWritten) {
    QTemporaryDir dir;
    const QByteArray audio = SilentFrames(0xFB, 0x90, 0x64, 10);

    // id3v2 writes ID3v2.3 Latin-1 frames without terminators.
    const QString a = WriteAll(dir.filePath("a.mp3"), audio);
    ASSERT_EQ(RunTool("id3v2", {"-t", "Caf\u00e9", "-a", "Art/ist", "-A", "Album", "-y", "2001", "-T", "3/12",
                                "--TBPM", "128", "--WCOM", "http://c.example/", a})
                  .ExitCode,
              0);
    TBUId3v2 tag;
    tag.SetFileName(a);
    EXPECT_DOUBLE_EQ(tag.Version(), 3.0);
    EXPECT_EQ(tag.Texts().ContentDescription, "Caf\u00e9");
    // The slash separates names even inside what was given as a single artist.
    EXPECT_EQ(tag.Texts().Performers, (QStringList{"Art", "ist"}));
    EXPECT_EQ(tag.Texts().Album, "Album");
    EXPECT_EQ(tag.Texts().Year, "2001");
    EXPECT_EQ(tag.Texts().TrackNumber, "3/12");
    EXPECT_EQ(tag.Texts().BPM, 128);
    EXPECT_EQ(tag.Web().CommercialInfo, "http://c.example/");

    // eyeD3 writes ID3v2.4 in UTF-8 by default; the picture comes first, so every later
    // frame follows one of 128 bytes or more.
    const QString b = WriteAll(dir.filePath("b.mp3"), audio);
    // The zeros make the picture frame larger than 127 bytes while the PNG still decodes. ID3v2.4
    // stores sizes with seven bits to a byte, so 300 is written 02 2C; read as a plain number that
    // is 556, and the reader would land in the wrong place for each frame behind it.
    const QString png = WriteAll(dir.filePath("front.png"), RichPictures().Png + QByteArray(300, 0));
    const TToolResult r = RunTool(
        "eyeD3", {"--no-color", "-Q", "--add-image", png + ":FRONT_COVER:Front \u0416", "-t",
                  "T\u00eftle \u0416", "-a", "\u00c4rtist", "-A", "Album", "--recording-date", "2001-12-24",
                  "-n", "3", "--text-frame", "TLAN:engfre", "--user-text-frame", "mood:calm \u0416", b});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // The same object reads the second file, so values left over from the first would show up in
    // the checks below.
    tag.SetFileName(b);
    EXPECT_DOUBLE_EQ(tag.Version(), 4.0);
    EXPECT_EQ(tag.Texts().ContentDescription, "T\u00eftle \u0416");
    EXPECT_EQ(tag.Texts().Performers, QStringList{"\u00c4rtist"});
    EXPECT_EQ(tag.Texts().Album, "Album");
    // The year is taken from the full recording date 2001-12-24, as eyeD3 was given no separate
    // year.
    EXPECT_EQ(tag.Texts().Year, "2001");
    // The number is kept as text, with the leading zero that eyeD3 writes.
    EXPECT_EQ(tag.Texts().TrackNumber, "03");
    EXPECT_EQ(tag.Texts().Languages, (QStringList{"English", "French"}));
    EXPECT_EQ(UserTexts(tag), QStringList{"mood=calm \u0416"});
    EXPECT_EQ(tag.Images().Infos.CoverFront(), "Front \u0416");
    EXPECT_EQ(tag.Images().Pictures.CoverFront().Image.size(), QSize(16, 8));
}
