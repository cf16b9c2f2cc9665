// The tag reader: header, body, frame loop, versions, bounds, events and reloading.

#include "Id3v2Fixture.h"

#include "platform/runtime/StreamErrors.h"
#include "support/Id3v2Tags.h"
#include "support/Tools.h"

#include <QFile>
#include <vector>

namespace {

struct TFired {
    int TimeStamp;
    TBUId3EventType Type;
    bool operator==(const TFired&) const = default;
};

// The events CheckEvent fires for each position in turn.
std::vector<std::vector<TFired>> Fire(TBUId3v2& tag, const std::vector<int>& positions) {
    std::vector<std::vector<TFired>> calls;
    tag.OnEventTiming = [&](QObject* sender, int stamp, TBUId3EventType type) {
        EXPECT_EQ(sender, &tag);
        calls.back().push_back({stamp, type});
    };
    for (int p : positions) {
        calls.emplace_back();
        tag.CheckEvent(p);
    }
    return calls;
}

void ExpectCleared(TBUId3v2& tag) {
    EXPECT_FALSE(tag.Unsynchronisation() || tag.ExtendedHeader() || tag.Experimental());
    EXPECT_TRUE(tag.Texts().ContentDescription.isEmpty());
    EXPECT_TRUE(tag.Texts().Performers.isEmpty());
    EXPECT_TRUE(tag.Web().CommercialInfo.isEmpty());
    EXPECT_EQ(tag.UserDefinedText().ItemCount(), 0);
    EXPECT_EQ(tag.UserDefinedWeb().ItemCount(), 0);
    EXPECT_EQ(tag.InvolvedPeople().ItemCount(), 0);
    EXPECT_TRUE(tag.Images().Pictures.CoverFront().IsEmpty());
    EXPECT_EQ(tag.Owner().DatePurchased, QDate(1900, 1, 1));
    EXPECT_EQ(tag.PlayCounter(), 0u);
    EXPECT_EQ(tag.Popularimeter().Rating, 0);
    EXPECT_TRUE(tag.MusicCDIdentifier().isEmpty());
}

} // namespace

TEST_F(Id3v2Test, HeaderGivesVersionFlagsAndSize) {
    // A body that an ID3v2.3 reader takes for an "TALB" frame: other versions must not.
    const QByteArray talb = Id3Text("TALB", "Album");
    struct Case {
        QByteArray Header;
        bool Present;
        double Version;
        bool Unsync, Extended, Experimental;
        int Size;
        QString Album;
    } cases[] = {
        {Raw("ID3\x03\x00\x00\x00\x00\x02\x01"), true, 3.00, false, false, false, 257, "Album"},
        {Raw("ID3\x04\x01\xE0\x00\x00\x00\x00"), true, 4.01, true, true, true, 0, ""},
        {Raw("ID3\x03\x00\x20\x7F\x7F\x7F\x7F"), true, 3.00, false, false, true, 0x0FFFFFFF, "Album"},
        {Raw("ID3\x02\x00\x00\x00\x00\x00\x13"), true, 2.00, false, false, false, 19, ""},
        {Raw("ID3\x05\x00\x00\x00\x00\x00\x13"), true, 5.00, false, false, false, 19, ""},
        {Raw("ID2\x03\x00\x00\x00\x00\x00\x13"), false, 0, false, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Header.toHex().toStdString());
        TBUId3v2 tag;
        Load(tag, c.Header + talb);
        EXPECT_EQ(tag.TagPresent(), c.Present);
        EXPECT_DOUBLE_EQ(tag.Version(), c.Version);
        EXPECT_EQ(tag.Unsynchronisation(), c.Unsync);
        EXPECT_EQ(tag.ExtendedHeader(), c.Extended);
        EXPECT_EQ(tag.Experimental(), c.Experimental);
        EXPECT_EQ(tag.TagSize(), c.Size);
        EXPECT_EQ(tag.Texts().Album, c.Album);
    }
}

TEST_F(Id3v2Test, FilesWithoutATagAreClearedAndOnlyAShortStreamRaises) {
    QTemporaryDir dir;
    const QString plain = WriteAll(dir.filePath("plain.mp3"), QByteArray(400, '\x55'));
    const QString tiny = WriteAll(dir.filePath("tiny.mp3"), "ID3\x03");
    const QString tagged =
        WriteAll(dir.filePath("tagged.mp3"), Id3Tag(Id3Text("TIT2", "Title") + Id3Text("TPE1", "A")));

    for (const QString& name : {plain, tiny, dir.filePath("missing.mp3"), dir.path()}) {
        SCOPED_TRACE(name.toStdString());
        TBUId3v2 tag;
        tag.SetFileName(tagged);
        ASSERT_TRUE(tag.TagPresent());
        tag.SetFileName(name);
        EXPECT_EQ(tag.FileName(), name);
        EXPECT_FALSE(tag.TagPresent());
        EXPECT_EQ(tag.TagSize(), 0);
        EXPECT_EQ(tag.Version(), 0);
        ExpectCleared(tag);
    }

    TBUId3v2 tag;
    EXPECT_THROW(Load(tag, Raw("ID3\x03")), EReadError);
    EXPECT_FALSE(tag.TagPresent());

    QFile::setPermissions(tagged, QFileDevice::Permissions());
    if (!QFile(tagged).open(QIODevice::ReadOnly)) { // root reads it all the same
        EXPECT_THROW(tag.LoadFromFile(tagged), EFOpenError);
    }
}

TEST_F(Id3v2Test, BodyOfPaddingOrUnknownFramesGivesNoValues) {
    TBUId3v2 tag;
    Load(tag, Id3Tag(QByteArray(256, 0)));
    EXPECT_TRUE(tag.TagPresent());
    ExpectCleared(tag);

    // An unknown frame between two text frames is passed over by its size.
    Load(tag, Id3Tag(Id3Text("TIT2", "One") + Id3Frame("XYZW", "TALB!") + Id3Text("TALB", "Two")));
    EXPECT_EQ(tag.Texts().ContentDescription, "One");
    EXPECT_EQ(tag.Texts().Album, "Two");
}

TEST_F(Id3v2Test, UnsynchronisationIsUndoneOverTheWholeID3v23Body) {
    // The data as the frame holds it, FF 00 E0, and as stored with the flag, FF 00 00 E0.
    TBUId3v2 tag;
    Load(tag, Id3Tag(Id3Frame("TALB", Raw("\x00\xFF\x00\xE0"))));
    EXPECT_EQ(tag.Texts().Album, QString::fromLatin1("\xFF\x00\xE0", 3));
    Load(tag, Id3Tag(Raw("TALB\x00\x00\x00\x03\x00\x00\x00\xFF\x00\xE0"), 3, 0x80));
    EXPECT_TRUE(tag.Unsynchronisation());
    EXPECT_EQ(tag.Texts().Album, QString::fromLatin1("\xFF\xE0"));

    // A final FF of the body stays, and the byte after the body is not taken.
    Load(tag, Id3Tag(Raw("TALB\x00\x00\x00\x03\x00\x00\x00"
                         "A\xFF"),
                     3, 0x80) +
                  QByteArray(1, 0));
    EXPECT_EQ(tag.Texts().Album, QString::fromLatin1("A\xFF"));

    // A 70,000-byte frame of FF 00 41 units: at any offset some pair straddles the pieces
    // the body is read in, and all read back as FF 41.
    QByteArray stored, plain;
    for (int i = 0; i < 70000 / 3; ++i)
        stored += Raw("\xFF\x00\x41"), plain += Raw("\xFF\x41");
    for (int shift = 0; shift < 3; ++shift) {
        const QByteArray lead = Id3Text("TIT2", QByteArray(shift, 'x'));
        const std::uint32_t n = std::uint32_t(plain.size() + 1);
        const QByteArray header =
            QByteArray("TALB") + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + QByteArray(3, 0);
        Load(tag, Id3Tag(lead + header + stored + Id3Text("TPE1", "After"), 3, 0x80));
        EXPECT_EQ(tag.Texts().Album, QString::fromLatin1(plain)) << shift;
        EXPECT_EQ(tag.Texts().Performers, QStringList{"After"}) << shift;
    }
}

TEST_F(Id3v2Test, ExtendedHeadersArePassedOver) {
    struct Case {
        int Major;
        QByteArray Extended;
    } cases[] = {
        {3, Raw("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00")},                 // size leaves itself out
        {3, Raw("\x00\x00\x00\x0A\x80\x00\x00\x00\x00\x00\x12\x34\x56\x78")}, // with a CRC
        {4, Raw("\x00\x00\x00\x06\x01\x00")},                                 // size counts itself
        {4, Raw("\x00\x00\x00\x0C\x01\x20\x05\x12\x34\x56\x78\x00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extended.toHex().toStdString());
        TBUId3v2 tag;
        Load(tag, Id3Tag(c.Extended + Id3Text("TIT2", "Title", 0, c.Major), c.Major, 0x40));
        EXPECT_TRUE(tag.ExtendedHeader());
        EXPECT_EQ(tag.Texts().ContentDescription, "Title");
    }
    // One that claims more than the body leaves no frame to read.
    TBUId3v2 tag;
    Load(tag, Id3Tag(Raw("\x00\x10\x00\x00") + Id3Text("TIT2", "Title"), 3, 0x40));
    EXPECT_TRUE(tag.Texts().ContentDescription.isEmpty());
}

TEST_F(Id3v2Test, FramesAreReadOnlyAsFarAsTheBodyHoldsThem) {
    TBUId3v2 tag;
    // A frame that claims 100 bytes where 6 remain is read as far as the body goes.
    Load(tag, Id3Tag(Id3Text("TIT2", "Title") + Raw("TALB\x00\x00\x00\x64\x00\x00\x00"
                                                    "Album")));
    EXPECT_EQ(tag.Texts().ContentDescription, "Title");
    EXPECT_EQ(tag.Texts().Album, "Album");

    // A tag size beyond the stream: the body is what the stream holds.
    Load(tag, Id3Tag(Id3Text("TIT2", "Title"), 3, 0, 100000));
    EXPECT_EQ(tag.TagSize(), 100000);
    EXPECT_EQ(tag.Texts().ContentDescription, "Title");

    // Zero-size frames are frames with nothing in them; the next is still read.
    Load(tag, Id3Tag(Id3Frame("TIT2", "") + Id3Frame("TPE1", "") + Id3Frame("APIC", "") +
                     Id3Frame("OWNE", "") + Id3Frame("ETCO", "") + Id3Text("TALB", "Album")));
    EXPECT_EQ(tag.Texts().Performers, QStringList{""});
    EXPECT_EQ(tag.Texts().Album, "Album");

    // Frames shorter than their fixed fields: what is there is read, the rest is 0 or empty.
    Load(tag, Id3Tag(Id3Frame("POPM", "a@b") +
                     Id3Frame("OWNE", Raw("\x00"
                                          "9.99\x00"
                                          "2001")) +
                     Id3Frame("PCNT", "\x01\x02") + Id3Frame("TXXX", Raw("\x00mood")) +
                     Id3Frame("WXXX", Raw("\x00home")) + Id3Frame("ETCO", Raw("\x02\x02\x00\x00")) +
                     Id3Frame("APIC", Raw("\x00image/png\x00")) + Id3Text("TALB", "Album")));
    EXPECT_EQ(tag.Popularimeter().UserEmail, "a@b");
    EXPECT_EQ(tag.Popularimeter().Rating, 0);
    EXPECT_EQ(tag.Popularimeter().Counter, 0u);
    EXPECT_EQ(tag.Owner().Price, "9.99");
    EXPECT_EQ(tag.Owner().DatePurchased, QDate(1900, 1, 1));
    EXPECT_EQ(tag.PlayCounter(), 0u);
    EXPECT_EQ(tag.UserDefinedText().Description(), "mood");
    EXPECT_EQ(tag.UserDefinedText().Value(), "");
    EXPECT_EQ(tag.UserDefinedWeb().Description(), "home");
    EXPECT_TRUE(tag.Images().Pictures.Other().IsEmpty());
    EXPECT_EQ(tag.Texts().Album, "Album");
    EXPECT_TRUE(Fire(tag, {0, 100000})[1].empty());
}

TEST_F(Id3v2Test, ID3v24SizesEncodingsAndFrameFlagsAreRead) {
    // Frames after one of 128 bytes or more, whose synchsafe size differs from a plain one.
    const QByteArray big(200, 'x');
    const QByteArray utf8 = QString("AB\u0416").toUtf8();
    TBUId3v2 tag;
    Load(tag, Id3Tag(Id3Text("TIT1", big, 0, 4) + Id3Text("TIT2", utf8, 3, 4) +
                         Id3Text("TALB", Utf16("Ab\u0416", false, false), 2, 4) +
                         Id3Text("TDRC", "2001-12-24", 0, 4) + Id3Text("TDOR", "1999", 0, 4) +
                         // unsynchronised frame with a data length indicator and a group byte
                         Id3Frame("TPE1", Raw("\x07\x00\x00\x00\x02\x00\xFF\x00\xE0"), 4, 0x0043) +
                         Id3Frame("TPE2", Raw("\x00Zipped"), 4, 0x0008) +
                         Id3Frame("TPE3", Raw("\x00Secret"), 4, 0x0004) + Id3Text("TPOS", "1/2", 0, 4),
                     4));
    EXPECT_EQ(tag.Texts().ContentGroup, QString::fromLatin1(big));
    EXPECT_EQ(tag.Texts().ContentDescription, "AB\u0416");
    EXPECT_EQ(tag.Texts().Album, "Ab\u0416");
    EXPECT_EQ(tag.Texts().Year, "2001");
    EXPECT_EQ(tag.Texts().OriginalReleaseYear, "1999");
    EXPECT_EQ(tag.Texts().Performers, QStringList{QString::fromLatin1("\xFF\xE0")});
    EXPECT_TRUE(tag.Texts().Band.isEmpty());      // compressed: skipped
    EXPECT_TRUE(tag.Texts().Conductor.isEmpty()); // encrypted: skipped
    EXPECT_EQ(tag.Texts().PartOf, "1/2");

    // The tag's flag unsynchronises every frame of an ID3v2.4 tag, each on its own.
    Load(tag, Id3Tag(Id3Frame("TALB", Raw("\x00\xFF\x00\xE0"), 4) + Id3Text("TPE2", "Band", 0, 4), 4, 0x80));
    EXPECT_EQ(tag.Texts().Album, QString::fromLatin1("\xFF\xE0"));
    EXPECT_EQ(tag.Texts().Band, "Band");

    // ID3v2.3 frame flags: compressed and encrypted frames are skipped, a group byte is
    // passed over.
    Load(tag, Id3Tag(Id3Frame("TALB", Raw("\x00\x00\x00\x10zipped"), 3, 0x0080) +
                     Id3Frame("TPE2", Raw("\x01\x00Sec"), 3, 0x0040) +
                     Id3Frame("TIT2", Raw("\x07\x00Title"), 3, 0x0020)));
    EXPECT_TRUE(tag.Texts().Album.isEmpty());
    EXPECT_TRUE(tag.Texts().Band.isEmpty());
    EXPECT_EQ(tag.Texts().ContentDescription, "Title");
}

TEST_F(Id3v2Test, CheckEventFiresTheEventsOfEachClosedRange) {
    TBUId3v2 tag;
    Load(tag, Id3Tag(Id3Frame("ETCO", "\x02" + Id3Event(0x02, 1000) + Id3Event(0x06, 5000))));
    using V = std::vector<TFired>;
    const auto calls = Fire(tag, {0, 2000, 6000, 3000, 5000, 6000});
    EXPECT_EQ(calls[0], V{});
    EXPECT_EQ(calls[1], (V{{1000, etIntroStart}}));
    EXPECT_EQ(calls[2], (V{{5000, etVerseStart}}));
    EXPECT_EQ(calls[3], (V{{1000, etIntroStart}})); // moved back: the range starts at 0
    EXPECT_EQ(calls[4], (V{{5000, etVerseStart}}));
    EXPECT_EQ(calls[5], (V{{5000, etVerseStart}})); // at the range's start again

    // Without a handler nothing fires, and the position is still taken.
    tag.OnEventTiming = nullptr;
    tag.CheckEvent(900);
    EXPECT_EQ(Fire(tag, {1500})[0], (V{{1000, etIntroStart}}));
}

TEST_F(Id3v2Test, ReloadingReplacesEverything) {
    QTemporaryDir dir;
    const QString first =
        WriteAll(dir.filePath("first.mp3"),
                 Id3Tag(Id3Text("TIT2", "First") + Id3Text("TPE1", "A/B") +
                            Id3Frame("TXXX", Raw("\x00"
                                                 "a\x00"
                                                 "1")) +
                            Id3Frame("TXXX", Raw("\x00"
                                                 "b\x00"
                                                 "2")) +
                            Id3Frame("WXXX", Raw("\x00"
                                                 "w\x00"
                                                 "http://w")) +
                            Id3Frame("IPLS", Raw("\x00job\x00person\x00")) +
                            Id3Frame("PCNT", Raw("\x00\x00\x00\x05")) + Id3Frame("MCDI", "toc") +
                            Id3Frame("ETCO", "\x02" + Id3Event(0x02, 10)),
                        3, 0x80) +
                     "audio");
    const QString second =
        WriteAll(dir.filePath("second.mp3"), Id3Tag(Id3Text("TALB", "Second") + Id3Frame("TXXX", Raw("\x00"
                                                                                                     "c\x00"
                                                                                                     "3"))));

    TBUId3v2 tag;
    tag.SetFileName(first);
    EXPECT_EQ(tag.UserDefinedText().ItemCount(), 2);
    EXPECT_EQ(tag.Texts().Performers, (QStringList{"A", "B"}));
    EXPECT_TRUE(tag.Unsynchronisation());
    tag.SetFileName(second);
    EXPECT_EQ(tag.FileName(), second);
    EXPECT_FALSE(tag.Unsynchronisation());
    EXPECT_TRUE(tag.Texts().ContentDescription.isEmpty());
    EXPECT_TRUE(tag.Texts().Performers.isEmpty());
    EXPECT_EQ(tag.Texts().Album, "Second");
    EXPECT_EQ(tag.UserDefinedText().ItemCount(), 1);
    EXPECT_EQ(tag.UserDefinedText().Description(), "c");
    EXPECT_EQ(tag.UserDefinedWeb().ItemCount(), 0);
    EXPECT_EQ(tag.InvolvedPeople().ItemCount(), 0);
    EXPECT_EQ(tag.PlayCounter(), 0u);
    EXPECT_TRUE(tag.MusicCDIdentifier().isEmpty());
    EXPECT_TRUE(Fire(tag, {0, 100})[1].empty());
}
