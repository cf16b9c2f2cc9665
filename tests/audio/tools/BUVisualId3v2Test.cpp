// The ID3v2 viewer control: rows before and after a load, lists, pictures, URL rows that
// open only web addresses, saving a picture, and the tree.

#include "audio/tools/BUVisualId3v2.h"

#include "platform/runtime/Beep.h"
#include "support/Gui.h"
#include "support/Id3v2Tags.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QLocale>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Reads a row by its object name, whichever widget shows it: a combo box gives its selected item,
// a label its text. The combo box is looked for first, and a name that matches neither gives an
// empty string.
QString Row(QWidget* viewer, const QString& name) {
    if (auto* box = Find<QComboBox>(viewer, name))
        return box->currentText();
    QLabel* label = Get<QLabel>(viewer, name);
    return label ? label->text() : QString();
}

// Gives the whole list of a combo box, where Row gives just the selected item. A missing box comes
// back as an empty list, the same as a box without items.
QStringList Items(QWidget* viewer, const QString& name) {
    QStringList items;
    if (auto* box = Get<QComboBox>(viewer, name))
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
    return items;
}

// The tag size a file's ID3v2 header gives (synchsafe, without the header).
int HeaderSize(const QString& path) {
    // The file must hold at least the 10 header bytes, since the loop below reads up to index 9
    // without a check.
    const QByteArray h = ReadAll(path).left(10);
    int size = 0;
    // Bytes 6 to 9 hold the size, highest first, with 7 bits used in each. Bytes 0, 0, 2, 1 give 2
    // * 128 + 1 = 257.
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (h[i] & 0x7F);
    return size;
}

// A viewer inside a parent widget. Owner is declared first because Viewer is built with its
// address, and as the Qt parent it deletes the viewer, so nothing here does.
struct TViewer {
    QWidget Owner;
    TBUVisualId3v2* Viewer = new TBUVisualId3v2(&Owner);
};

// Sets the locale numbers and dates are shown in, for one test.
class TLocale {
public:
    // FPrevious is a member and so is built before this body runs, which means it still picks up
    // the old default locale.
    explicit TLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocale() { QLocale::setDefault(FPrevious); }

private:
    // A default-constructed QLocale copies the current default, so this needs no explicit value.
    QLocale FPrevious;
};

} // namespace

TEST(BUVisualId3v2, ShowsDashesUntilALoadAndItsGeometry) {
    TViewer v;
    EXPECT_EQ(v.Viewer->size(), QSize(430, 300));
    EXPECT_EQ(v.Viewer->parentWidget(), &v.Owner);
    v.Owner.show();
    // Tree and pages share the width of the control without a gap: 120 + 310 = 430.
    EXPECT_EQ(Get<QTreeWidget>(v.Viewer, "TreeView")->geometry(), QRect(0, 0, 120, 300));
    EXPECT_EQ(Get<QStackedWidget>(v.Viewer, "PageControl")->geometry(), QRect(120, 0, 310, 300));
    EXPECT_EQ(v.Viewer->TreeView().Width(), 120);
    EXPECT_TRUE(v.Viewer->TreeView().ReadOnly());
    EXPECT_TRUE(v.Viewer->TreeView().HotTrack());
    EXPECT_FALSE(v.Viewer->TreeView().HideSelection());
    // Every value row is a named widget mirrored by its Datas property.
    int values = 0;
    // Value rows are told from captions and other labels by the dot in their object name, as in
    // Misc.Rating. A new label with a dot in its name would be counted here too.
    for (QLabel* label : v.Viewer->findChildren<QLabel*>())
        if (label->objectName().contains('.')) {
            EXPECT_EQ(label->text(), "-") << label->objectName().toStdString();
            ++values;
        }
    const std::vector<TBUPValue*> mirrors = v.Viewer->Datas().Values();
    // The label rows add up as 7 in Informations, 6 in Misc, 6, 10, 10 and 6 in the four text
    // parts and 8 in Urls. Rows shown as combo boxes are not among them. Adding a label row means
    // raising this number, and the next check demands a mirror for it.
    EXPECT_EQ(values, 53);
    EXPECT_EQ(int(mirrors.size()), values);
    for (TBUPValue* row : mirrors)
        EXPECT_EQ(row->Get(), "-") << row->Widget->objectName().toStdString();
    // Lists start without any items rather than with a dash.
    for (QComboBox* box : v.Viewer->findChildren<QComboBox*>())
        EXPECT_EQ(box->count(), 0) << box->objectName().toStdString();

    // The page layout: captions every 24 pixels from 15, values in panels at (80, 10), moved
    // right of the page's widest caption where the font makes it wider.
    const auto panel = [&](const QString& value, QRect designed) {
        // A value label sits in a panel, and the panel sits on the page beside the captions. That
        // makes the panel's parent the place to look for captions.
        const QWidget* p = Get<QLabel>(v.Viewer, value)->parentWidget();
        int right = 0;
        // Only direct children count, since the value labels are also QLabels but lie one level
        // deeper, inside the panel.
        for (const QLabel* caption : p->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            right = std::max(right, caption->x() + caption->sizeHint().width());
        // The font decides where the captions end, so the expected left edge is computed. If the
        // widest ends at 70, then 76 is below 80 and the panel stays at 80; if it ends at 90, the
        // panel moves to 96. The width and height stay as given.
        designed.moveLeft(std::max(80, right + 6));
        EXPECT_EQ(p->geometry(), designed) << value.toStdString();
    };
    panel("Texts.Text2.Year", QRect(80, 10, 210, 250));
    // Positions are relative to the panel. Year is the sixth row, index 5, so its top is 4 + 5 *
    // 24 = 124.
    EXPECT_EQ(Get<QLabel>(v.Viewer, "Texts.Text2.Year")->pos(), QPoint(6, 4 + 5 * 24));
    panel("Misc.Rating", QRect(80, 115, 210, 75));
    panel("Urls.Commercial", QRect(80, 10, 210, 225));
    // The box leaves 6 pixels free on either side of the 210 pixel panel.
    EXPECT_EQ(Get<QComboBox>(v.Viewer, "Texts.Text4.UserDefined")->width(), 210 - 12);
}

TEST(BUVisualId3v2, RichTagFillsEveryRowAndItsMirror) {
    // Must be in force before the load, because the rows are turned into text at that point and
    // the checks expect a decimal point in the version.
    const TLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    const QString path = MakeRichId3v23(dir.filePath("rich.mp3"));
    TViewer v;
    v.Viewer->SetFileName(path);
    EXPECT_EQ(v.Viewer->FileName(), path);
    TBUPId3v2Editor& d = v.Viewer->Datas();
    // Formatted through the same default locale as the control, so the check does not depend on
    // how this Qt version writes a short date.
    const QString owned = QLocale().toString(QDate(2001, 12, 24), QLocale::ShortFormat);
    // Pairs each widget name with the mirror's value and the text expected from both. The mirrors
    // are read while this array is built, so it has to stay below SetFileName; built earlier, it
    // would hold the dashes from before the load. For a list row the mirror gives the selected
    // item alone, which is why Artists is expected as A although the box also holds B.
    const std::tuple<const char*, QString, QString> rows[] = {
        {"Informations.FileName", d.Informations.FileName.Get(), "rich.mp3"},
        {"Informations.TagPresent", d.Informations.TagPresent.Get(), "True"},
        {"Informations.TagSize", d.Informations.TagSize.Get(),
         QString::number(HeaderSize(path)) + " byte(s)"},
        {"Informations.TagVersion", d.Informations.TagVersion.Get(), "3.00"},
        {"Informations.Unsynchro", d.Informations.Unsynchro.Get(), "False"},
        {"Informations.Experimental", d.Informations.Experimental.Get(), "False"},
        {"Informations.Extended", d.Informations.Extended.Get(), "False"},
        {"Misc.InvolvedPersons", d.Misc.InvolvedPersons.Get().join('\n'), "P\u0416 (producer)"},
        {"Misc.Seller", d.Misc.Seller.Get(), "Shop \u0416"},
        {"Misc.Price", d.Misc.Price.Get(), "USD9.99"},
        {"Misc.PurchasedThe", d.Misc.PurchasedThe.Get(), owned},
        {"Misc.Counter", d.Misc.Counter.Get(), "7"},
        {"Misc.Rating", d.Misc.Rating.Get(), "50%"},
        {"Misc.UserEmail", d.Misc.UserEmail.Get(), "a@b.example"},
        {"Texts.Text1.Creation", d.Texts.Text1.Creation.Get(), "2412"},
        {"Texts.Text1.Title", d.Texts.Text1.Title.Get(), "AB\u0416"},
        {"Texts.Text1.SubTitle", d.Texts.Text1.SubTitle.Get(), "Sub \u0416"},
        {"Texts.Text1.Artists", d.Texts.Text1.Artists.Get().join('\n'), "A"},
        {"Texts.Text1.Band", d.Texts.Text1.Band.Get(), "Band"},
        {"Texts.Text1.Conductor", d.Texts.Text1.Conductor.Get(), "Conductor \u0416"},
        {"Texts.Text1.RemixedBy", d.Texts.Text1.RemixedBy.Get(), "Remixer"},
        {"Texts.Text1.Composers", d.Texts.Text1.Composers.Get().join('\n'), "C1"},
        {"Texts.Text1.Lyricists", d.Texts.Text1.Lyricists.Get().join('\n'), "L1"},
        {"Texts.Text1.Languages", d.Texts.Text1.Languages.Get().join('\n'), "English"},
        {"Texts.Text2.ContentType", d.Texts.Text2.ContentType.Get(), "Group"},
        {"Texts.Text2.Album", d.Texts.Text2.Album.Get(), "Album \u00e9"},
        {"Texts.Text2.Part", d.Texts.Text2.Part.Get(), "1/2"},
        {"Texts.Text2.Track", d.Texts.Text2.Track.Get(), "3/12"},
        {"Texts.Text2.ISRC", d.Texts.Text2.ISRC.Get(), "USABC0100001"},
        {"Texts.Text2.Year", d.Texts.Text2.Year.Get(), "2001"},
        {"Texts.Text2.Date", d.Texts.Text2.Date.Get(), "2412"},
        {"Texts.Text2.Time", d.Texts.Text2.Time.Get(), "1200"},
        {"Texts.Text2.recordedAt", d.Texts.Text2.recordedAt.Get(), "December 24"},
        {"Texts.Text2.MediaType", d.Texts.Text2.MediaType.Get(), "CD-DDD"},
        {"Texts.Text3.BPM", d.Texts.Text3.BPM.Get(), "120"},
        {"Texts.Text3.Copyright", d.Texts.Text3.Copyright.Get(), "2001 Label"},
        {"Texts.Text3.Publisher", d.Texts.Text3.Publisher.Get(), "Publisher"},
        {"Texts.Text3.EncodedBy", d.Texts.Text3.EncodedBy.Get(), "Encoder \u0416"},
        {"Texts.Text3.Encoder", d.Texts.Text3.Encoder.Get(), "lame \u0416"},
        {"Texts.Text3.OriginalFileName", d.Texts.Text3.OriginalFileName.Get(), "orig.mp3"},
        {"Texts.Text3.Length", d.Texts.Text3.Length.Get(), "3000"},
        {"Texts.Text3.Size", d.Texts.Text3.Size.Get(), "123456 byte(s)"},
        {"Texts.Text3.Delay", d.Texts.Text3.Delay.Get(), "250 millisecond(s)"},
        {"Texts.Text3.InitialKey", d.Texts.Text3.InitialKey.Get(), "Am"},
        {"Texts.Text4.OriginalAlbum", d.Texts.Text4.OriginalAlbum.Get(), "Original Album"},
        {"Texts.Text4.OriginalArtists", d.Texts.Text4.OriginalArtists.Get().join('\n'), "X"},
        {"Texts.Text4.OriginalLyricists", d.Texts.Text4.OriginalLyricists.Get().join('\n'), "OL1"},
        {"Texts.Text4.OriginalYear", d.Texts.Text4.OriginalYear.Get(), "1999"},
        {"Texts.Text4.FileOwner", d.Texts.Text4.FileOwner.Get(), "Owner"},
        {"Texts.Text4.FileType", d.Texts.Text4.FileType.Get(), "MPEG 1/2 layer III"},
        {"Texts.Text4.RadioName", d.Texts.Text4.RadioName.Get(), "Radio"},
        {"Texts.Text4.RadioOwner", d.Texts.Text4.RadioOwner.Get(), "Radio Owner"},
        {"Texts.Text4.UserDefined", d.Texts.Text4.UserDefined.Get().join('\n'), "calm (mood)"},
        {"Urls.Commercial", d.Urls.Commercial.Get(), "http://com.example/"},
        {"Urls.Copyright", d.Urls.Copyright.Get(), "http://cop.example/"},
        {"Urls.AudioFile", d.Urls.AudioFile.Get(), "http://oaf.example/"},
        {"Urls.ArtistPage", d.Urls.ArtistPage.Get(), "http://oar.example/"},
        {"Urls.AudioSource", d.Urls.AudioSource.Get(), "http://oas.example/"},
        {"Urls.RadioStation", d.Urls.RadioStation.Get(), "http://ors.example/"},
        {"Urls.Payment", d.Urls.Payment.Get(), "http://pay.example/"},
        {"Urls.Publishers", d.Urls.Publishers.Get(), "http://pub.example/"},
    };
    // One expected text is held against the widget and the mirror, so a row that updates only one
    // of them fails.
    for (const auto& [name, mirror, expected] : rows) {
        EXPECT_EQ(Row(v.Viewer, name), expected) << name;
        EXPECT_EQ(mirror, expected) << name;
    }
    // Lists: every value an item, the first one selected.
    const std::pair<const char*, QStringList> lists[] = {
        {"Texts.Text1.Artists", {"A", "B"}},
        {"Texts.Text1.Composers", {"C1", "C2"}},
        {"Texts.Text1.Languages", {"English", "French"}},
        {"Texts.Text4.OriginalArtists", {"X", "Y"}},
        {"Texts.Text4.UserDefined", {"calm (mood)", "v\u0416 (d\u0416)"}},
        {"Misc.InvolvedPersons", {"P\u0416 (producer)", "M (mixer)"}},
        {"Urls.UserDefined", {"http://h.example/", "http://u.example/"}},
    };
    // The table above saw just the first item of each list; this looks at the full contents and at
    // the selection.
    for (const auto& [name, items] : lists) {
        EXPECT_EQ(Items(v.Viewer, name), items) << name;
        EXPECT_EQ(Get<QComboBox>(v.Viewer, name)->currentIndex(), 0) << name;
    }
    // Unlike the other list properties, this one returns all items and not just the selected one.
    EXPECT_EQ(d.Urls.UserDefined(), (QStringList{"http://h.example/", "http://u.example/"}));

    // Pictures: the kinds in caption order, the band logo shown first.
    EXPECT_EQ(Items(v.Viewer, "Types"), (QStringList{"Band Logo", "Cover Front"}));
    EXPECT_EQ(Row(v.Viewer, "Types"), "Band Logo");
    EXPECT_EQ(Get<QLabel>(v.Viewer, "Description")->text(), "logo");
    // The two pictures have swapped dimensions, 8 by 16 and 16 by 8, so the size alone tells which
    // one is on show.
    EXPECT_EQ(Get<QLabel>(v.Viewer, "Picture")->pixmap().size(), QSize(8, 16));
    // Changing the index from code emits currentIndexChanged but not activated, so the picture has
    // to follow the index itself and not only a choice made by the user.
    Get<QComboBox>(v.Viewer, "Types")->setCurrentIndex(1);
    EXPECT_EQ(Get<QLabel>(v.Viewer, "Description")->text(), "front \u0416");
    EXPECT_EQ(Get<QLabel>(v.Viewer, "Picture")->pixmap().size(), QSize(16, 8));
}

TEST(BUVisualId3v2, WritingAListPropertySetsItsItemsAndSelectsTheFirst) {
    TViewer v;
    TBUPId3v2Editor& d = v.Viewer->Datas();
    // No file is loaded in this test, so what appears in the widgets can only come from the
    // property writes.
    d.Texts.Text1.Artists.Set({"one", "two"});
    EXPECT_EQ(Items(v.Viewer, "Texts.Text1.Artists"), (QStringList{"one", "two"}));
    // Set takes the full list but Get gives back the selection, so a value that is read and
    // written back loses the items after the first.
    EXPECT_EQ(d.Texts.Text1.Artists.Get(), QStringList{"one"});
    d.Texts.Text1.Artists.Set({});
    // An empty list leaves nothing to select, and Qt reports that as index -1.
    EXPECT_EQ(Get<QComboBox>(v.Viewer, "Texts.Text1.Artists")->currentIndex(), -1);
    // This property has its own setter and getter, and here a list does come back whole.
    d.Urls.SetUserDefined({"http://a.example/", "http://b.example/"});
    EXPECT_EQ(d.Urls.UserDefined(), (QStringList{"http://a.example/", "http://b.example/"}));
    EXPECT_EQ(Row(v.Viewer, "Urls.UserDefined"), "http://a.example/");
    d.Misc.Seller.Set("shop");
    EXPECT_EQ(Row(v.Viewer, "Misc.Seller"), "shop");
}

TEST(BUVisualId3v2, FormatsFollowTheLocaleAndAbsentTagsShowFalse) {
    QTemporaryDir dir;
    const QString plain = WriteAll(dir.filePath("plain.mp3"), QByteArray(100, 'x'));
    const QString rated = dir.filePath("rated.mp3");
    // Declared outside the block so that one viewer lives through both locales. It must therefore
    // use the default locale of the moment at each load, not one remembered from its creation.
    TViewer v;
    {
        const TLocale german(QLocale(QLocale::German, QLocale::Germany));
        // A file without a tag, a file that does not exist and an empty name must all end in the
        // same rows. These are defaults written by a load and differ from the dashes shown before
        // the first one.
        for (const QString& name : {plain, dir.filePath("missing.mp3"), QString()}) {
            v.Viewer->SetFileName(name);
            EXPECT_EQ(Row(v.Viewer, "Informations.TagPresent"), "False");
            EXPECT_EQ(Row(v.Viewer, "Informations.TagSize"), "0 byte(s)");
            // The decimal comma comes from the German locale; the same kind of row has a point
            // further down.
            EXPECT_EQ(Row(v.Viewer, "Informations.TagVersion"), "0,00");
            // Without a purchase date in the tag the row falls back to 1 January 1900.
            EXPECT_EQ(Row(v.Viewer, "Misc.PurchasedThe"),
                      QLocale().toString(QDate(1900, 1, 1), QLocale::ShortFormat));
            EXPECT_EQ(Row(v.Viewer, "Texts.Text2.MediaType"), "Unknow");
            EXPECT_EQ(Row(v.Viewer, "Texts.Text4.FileType"), "Unknow");
        }
        // The frame data is an address ended by a zero byte, followed by one byte for the rating.
        WriteAll(rated, Id3Tag(Id3Frame("POPM", Raw("a\x00\xFF"))));
        v.Viewer->SetFileName(rated);
        EXPECT_EQ(Row(v.Viewer, "Informations.TagVersion"), "3,00");
    }
    const TLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The rating byte is shown as a share of 255 in whole percent: 128 * 100 / 255 is about 50.2
    // and gives 50%, while 1 is about 0.4 and gives 0%.
    for (const auto& [rating, shown] : {std::pair{255, "100%"}, {128, "50%"}, {0, "0%"}, {1, "0%"}}) {
        WriteAll(rated, Id3Tag(Id3Frame("POPM", Raw("a\x00") + char(rating))));
        // The path is the same in each round while the contents change, so setting an unchanged
        // name has to read the file again.
        v.Viewer->SetFileName(rated);
        EXPECT_EQ(Row(v.Viewer, "Informations.TagVersion"), "3.00");
        EXPECT_EQ(Row(v.Viewer, "Misc.Rating"), shown) << rating;
        EXPECT_EQ(Row(v.Viewer, "Misc.PurchasedThe"), "01/01/1900");
    }
}

TEST(BUVisualId3v2, AMalformedTagShowsWhatWasRead) {
    QTemporaryDir dir;
    // A bad purchase date, then a frame that claims more bytes than the tag holds.
    const QString path = WriteAll(dir.filePath("bad.mp3"), Id3Tag(Id3Text("TIT2", "Title") +
                                                                  Id3Frame("OWNE", Raw("\x00"
                                                                                       "1\x00"
                                                                                       "20019999")) +
                                                                  Raw("TALB\x00\x00\x01\x00\x00\x00\x00"
                                                                      "Alb")));
    TViewer v;
    v.Viewer->SetFileName(path);
    EXPECT_EQ(Row(v.Viewer, "Texts.Text1.Title"), "Title");
    // The frame header claims 256 bytes (00 00 01 00), but only an encoding byte and three letters
    // follow. The reader has to stop at the end of the tag and keep what it got.
    EXPECT_EQ(Row(v.Viewer, "Texts.Text2.Album"), "Alb");
    // The price stands before the date in the same frame and is kept even though the date,
    // 20019999, has no valid month or day. Only the date row falls back to its default.
    EXPECT_EQ(Row(v.Viewer, "Misc.Price"), "1");
    EXPECT_EQ(Row(v.Viewer, "Misc.PurchasedThe"),
              QLocale().toString(QDate(1900, 1, 1), QLocale::ShortFormat));
    // Truncated within the header: no tag, and no error.
    v.Viewer->SetFileName(WriteAll(dir.filePath("short.mp3"), Raw("ID3\x03\x00")));
    // Five bytes are fewer than the 10 of a header. The previous file had a tag, so this also
    // shows that its state is not carried over.
    EXPECT_EQ(Row(v.Viewer, "Informations.TagPresent"), "False");
}

TEST(BUVisualId3v2, OnlyWebAddressesOpenAndASecondLoadClearsTheFirst) {
    QTemporaryDir dir;
    const QString first =
        WriteAll(dir.filePath("first.mp3"),
                 Id3Tag(Id3Frame("WCOM", "http://com.example/") + Id3Frame("WCOP", "file:///etc/passwd") +
                        Id3Frame("WOAF", "/usr/bin/xterm") + Id3Frame("WOAR", "javascript:alert(1)") +
                        Id3Frame("WPAY", "mailto:pay@example.org") + Id3Frame("WPUB", "xterm") +
                        Id3Frame("WXXX", Raw("\x00"
                                             "a\x00"
                                             "https://x.example/")) +
                        Id3Frame("WXXX", Raw("\x00"
                                             "b\x00"
                                             "file:/bin/sh")) +
                        Id3Frame("APIC", Raw("\x00image/png\x00\x03"
                                             "front\x00") +
                                             RichPictures().Png)));
    const QString second = WriteAll(dir.filePath("second.mp3"), Id3Tag(Id3Text("TIT2", "Title")));
    // Collects the launches so that the checks below can count them and compare their addresses.
    TRecordingLauncher launcher;
    TViewer v;
    v.Viewer->SetFileName(first);
    v.Owner.show();
    // The flag says whether a click should open the address. The refused ones include a local
    // file, a program path, a script address and a bare word.
    const std::pair<const char*, bool> rows[] = {
        {"Urls.Commercial", true},  {"Urls.Copyright", false}, {"Urls.AudioFile", false},
        {"Urls.ArtistPage", false}, {"Urls.Payment", true},    {"Urls.Publishers", false},
    };
    for (const auto& [name, opens] : rows) {
        // A refused address is still shown as text; only the hand cursor and the click are
        // withheld.
        EXPECT_FALSE(Row(v.Viewer, name).isEmpty()) << name;
        EXPECT_EQ(Get<QLabel>(v.Viewer, name)->cursor().shape(),
                  opens ? Qt::PointingHandCursor : Qt::ArrowCursor)
            << name;
        // Rows that must not open are clicked too, since the total of three launches below is what
        // proves they started nothing.
        Click(v.Viewer, name);
    }
    // Emits the signal a user's choice would send, once per item. The https address should open
    // and the file address should not.
    QComboBox* user = Get<QComboBox>(v.Viewer, "Urls.UserDefined");
    for (int i = 0; i < user->count(); ++i)
        emit user->activated(i);
    std::vector<TLaunch> launches = launcher.Launches();
    // An assertion that ends the test, because the lines after it index into the list. The order
    // follows the clicks: commercial, payment, then the user-defined list.
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[0].Verb, "open");
    EXPECT_EQ(launches[0].File, "http://com.example/");
    EXPECT_EQ(launches[1].File, "mailto:pay@example.org");
    EXPECT_EQ(launches[2].File, "https://x.example/");
    EXPECT_EQ(Items(v.Viewer, "Types"), QStringList{"Cover Front"});

    v.Viewer->SetFileName(second);
    // After a load a missing address is an empty text, not the dash shown before the first load.
    QLabel* commercial = Get<QLabel>(v.Viewer, "Urls.Commercial");
    EXPECT_TRUE(commercial->text().isEmpty());
    EXPECT_EQ(commercial->cursor().shape(), Qt::ArrowCursor);
    // The old address must be gone from the click handling as well as from the label, so the count
    // stays at three.
    Click(v.Viewer, "Urls.Commercial");
    EXPECT_EQ(launcher.Launches().size(), 3u);
    // The pointer was fetched before the second load and is still used, so a load has to refill
    // the widgets and not replace them.
    EXPECT_EQ(user->count(), 0);
    EXPECT_EQ(Get<QComboBox>(v.Viewer, "Types")->count(), 0);
    EXPECT_TRUE(Get<QLabel>(v.Viewer, "Picture")->pixmap().isNull());
    EXPECT_TRUE(Get<QLabel>(v.Viewer, "Description")->text().isEmpty());
}

TEST(BUVisualId3v2, OpensOnlyWebAndMailAddresses) {
    // The scheme decides, in upper or lower case. Paths and bare names have none and are refused,
    // and a drive letter such as C: must not pass for one.
    const std::pair<const char*, bool> cases[] = {
        {"http://a.example/", true},
        {"HTTPS://a.example/x?y", true},
        {"ftp://a.example/f", true},
        {"mailto:a@b.example", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"xterm", false},
        {"javascript:alert(1)", false},
        {"C:\\Windows\\x.exe", false},
        {"smb://host/share", false},
        {"", false},
    };
    for (const auto& [url, opens] : cases)
        EXPECT_EQ(IsOpenableUrl(QString::fromUtf8(url)), opens) << url;
    // The address ends at the first zero character, so text placed behind it does not become part
    // of what is opened.
    EXPECT_EQ(UrlAddress(QString("http://a.example/") + QChar(0) + "file:/x"), "http://a.example/");
}

TEST(BUVisualId3v2, SavesThePicturesOwnBytesOrBeepsWithoutOne) {
    QTemporaryDir dir;
    const QByteArray jpeg = RichPictures().Jpeg;
    const QString tagged =
        WriteAll(dir.filePath("a.mp3"), Id3Tag(Id3Frame("APIC", Raw("\x00image/jpeg\x00\x13"
                                                                    "logo\x00") +
                                                                    jpeg)));
    int beeps = 0;
    // The handler refers to the local counter, so it has to be taken off again while that counter
    // still exists.
    SetBeepHandler([&] { ++beeps; });
    TScriptedDialogs dialogs;
    TViewer v;
    // Nothing has been loaded yet: the action beeps and must not even ask for a file name.
    Trigger(v.Viewer, "Save");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.Shown().empty());

    v.Viewer->SetFileName(tagged);
    const QString saved = dir.filePath("saved.jpg");
    // The answer has to be in place before the action is triggered, because the dialog is asked
    // for during that call.
    dialogs.AnswerFile(saved);
    Trigger(v.Viewer, "Save");
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    // The filter is expected to follow the picture's type, here image/jpeg.
    EXPECT_TRUE(dialogs.Shown()[0].Filter.contains("*.jpg")) << dialogs.Shown()[0].Filter.toStdString();
    // The saved file must equal the bytes in the tag; decoding the picture and encoding it again
    // would change them.
    EXPECT_EQ(ReadAll(saved), jpeg);
    // A cancelled dialog writes nothing.
    dialogs.AnswerCancel();
    Trigger(v.Viewer, "Save");
    // The two files are the tagged MP3 and the picture saved before.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // After a load without pictures there is nothing to save again.
    v.Viewer->SetFileName(dir.filePath("missing.mp3"));
    Trigger(v.Viewer, "Save");
    EXPECT_EQ(beeps, 2);
    SetBeepHandler(nullptr);

    // The action flips the setting each time and works without a picture, as the last load left
    // none.
    Trigger(v.Viewer, "Stretch");
    EXPECT_TRUE(Get<QLabel>(v.Viewer, "Picture")->hasScaledContents());
    Trigger(v.Viewer, "Stretch");
    EXPECT_FALSE(Get<QLabel>(v.Viewer, "Picture")->hasScaledContents());
}

TEST(BUVisualId3v2, TreeNodesChooseTheirPages) {
    TViewer v;
    auto* tree = Get<QTreeWidget>(v.Viewer, "TreeView");
    auto* pages = Get<QStackedWidget>(v.Viewer, "PageControl");
    QStringList order;
    for (int i = 0; i < pages->count(); ++i)
        order.append(pages->widget(i)->objectName());
    // The pages are stacked in another order than the tree lists its nodes, so a node has to find
    // its page by name; using its position would open the wrong one.
    EXPECT_EQ(order, (QStringList{"Informations", "Urls", "Photos", "Misc", "Part 1", "Part 2", "Part 3",
                                  "Part 4"}));
    EXPECT_EQ(pages->currentWidget()->objectName(), "Informations");
    EXPECT_EQ(tree->currentItem()->text(0), "Informations");
    const auto nodes = tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
    QStringList names;
    for (QTreeWidgetItem* n : nodes)
        names.append(n->text(0));
    // A parent comes before its children in this result, which fixes the indexes used below: 3 is
    // Texts, 6 is Part 3 and 8 is Urls. A new node would shift them.
    EXPECT_EQ(names, (QStringList{"Informations", "Misc", "Photos", "Texts", "Part 1", "Part 2", "Part 3",
                                  "Part 4", "Urls"}));
    EXPECT_EQ(nodes[3]->childCount(), 4);
    tree->setCurrentItem(nodes[6]);
    EXPECT_EQ(pages->currentWidget()->objectName(), "Part 3");
    tree->setCurrentItem(nodes[3]); // "Texts" has no page
    EXPECT_EQ(pages->currentWidget()->objectName(), "Part 3");
    // Leaving the node without a page must work as usual again.
    tree->setCurrentItem(nodes[8]);
    EXPECT_EQ(pages->currentWidget()->objectName(), "Urls");
}
