/*
 * Shows the ID3v2 tag of one file in a widget with a tree at the left and a stack of pages at the
 * right. The constructor builds the pages once and stores each row's widget in FDatas; SetFileName
 * then has the reader FId3v2 load a file, and Fill copies its values into those rows. Tree nodes
 * find their page by its caption, which is also the page's object name. The Photos page has state
 * of its own: FillPhotos lists the kinds that have a picture, TypesChange shows one and notes it
 * in FShownKind, and SaveClick writes out that one. Addresses are opened only after IsOpenableUrl
 * accepts them.
 */
#include "audio/tools/BUVisualId3v2.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Beep.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/StreamErrors.h"
#include "platform/shell/Launcher.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

namespace {

// Captions stand on the page left of PanelLeft, values inside the panel. Row 3 has its caption at
// y = 15 + 72 = 87 and its value at 10 + 4 + 72 = 86, so the two read as one line.
constexpr int PanelLeft = 80, PanelTop = 10, PanelWidth = 210, RowStep = 24;

// A URL row: an address it may open shows the hand cursor and opens on a click.
class TUrlLabel : public QLabel {
public:
    using QLabel::QLabel;
    void SetUrl(const QString& url) {
        setText(url);
        setCursor(IsOpenableUrl(url) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the label, so a user can still cancel by dragging away. The
        // address is checked again here because the text alone is stored, not the result of the
        // check in SetUrl.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            IsOpenableUrl(text()))
            OpenForUser(UrlAddress(text()));
    }
};

// The 21 picture kinds in the order the "Types" combo box lists them, with their
// picture types.
const std::pair<const char*, int> Kinds[] = {
    {"Artist", 8},
    {"Band", 10},
    {"Band Logo", 19},
    {"Coloured Fish", 17},
    {"Composer", 11},
    {"Conductor", 9},
    {"Cover Back", 4},
    {"Cover Front", 3},
    {"During Performance", 15},
    {"During recording", 14},
    {"File Icon", 1},
    {"Illustration", 18},
    {"Lead Artist", 7},
    {"Leaflet", 5},
    {"Lyricist", 12},
    {"Media", 6},
    {"Movie Capture", 16},
    {"Other", 0},
    {"Other Icon", 2},
    {"Publisher Logo", 20},
    {"Recording Location", 13},
};

// A tag's text as a row shows it: without the terminators a tagger left at its end.
QString Shown(QString text) {
    // Only NULs at the end go: "Rock" with two NULs after it becomes "Rock", but a NUL between two
    // strings stays in the text.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

QStringList Shown(QStringList lines) {
    for (QString& line : lines)
        line = Shown(line);
    return lines;
}

// The save dialog's filter for a picture of that MIME type: its own format first.
QString PictureFilter(const QString& mimeType) {
    // The MIME type comes from the tag, so a terminator, blanks and capitals are removed before
    // the lookup. A type the database doesn't know, or one without a suffix, leaves only the entry
    // for all files.
    const QMimeType type = QMimeDatabase().mimeTypeForName(Shown(mimeType).trimmed().toLower());
    const QString all = QStringLiteral("All files (*.*)|*.*");
    if (!type.isValid() || type.preferredSuffix().isEmpty())
        return all;
    // Descriptions and patterns alternate, separated by bars. For image/png the pattern of the
    // first entry is *.png, followed by the entry for all files.
    return type.comment() + " (*." + type.preferredSuffix() + ")|*." + type.preferredSuffix() + "|" + all;
}

// One combo box item per pair of the list, in the list's order.
template <class TPairs, class TText> QStringList PairItems(TPairs& pairs, TText text) {
    // The pair lists are read through a current index: SetItemIndex selects a pair and text then
    // reads it from the list itself. This moves the list's own index, which is why pairs is not
    // const and why the index is left on the last pair afterwards.
    QStringList items;
    for (int i = 0; i < pairs.ItemCount(); ++i) {
        pairs.SetItemIndex(i);
        items.append(text(pairs));
    }
    return items;
}

// A list row's items, the first one selected.
void SetItems(QComboBox* box, const QStringList& items) {
    box->clear();
    box->addItems(items);
    // An empty list needs -1, since there is no item 0 to select.
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

QString TrueFalse(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

void TBUPList::Set(const QStringList& lines) const {
    SetItems(Widget, lines);
}

// Collects the single-value rows of all pages; rows shown as a combo box, such as Artists or
// InvolvedPersons, are not among them. The pointers lead to the editor's own members, so they must
// not outlive it.
std::vector<TBUPValue*> TBUPId3v2Editor::Values() {
    TBUPInformation& i = Informations;
    TBUPMisc& m = Misc;
    TBUPText1& t1 = Texts.Text1;
    TBUPText2& t2 = Texts.Text2;
    TBUPText3& t3 = Texts.Text3;
    TBUPText4& t4 = Texts.Text4;
    TBUPUrls& u = Urls;
    return {&i.FileName,      &i.TagPresent, &i.TagSize,     &i.TagVersion,  &i.Unsynchro,
            &i.Experimental,  &i.Extended,   &m.Seller,      &m.Price,       &m.PurchasedThe,
            &m.Counter,       &m.Rating,     &m.UserEmail,   &t1.Creation,   &t1.Title,
            &t1.SubTitle,     &t1.Band,      &t1.Conductor,  &t1.RemixedBy,  &t2.ContentType,
            &t2.Album,        &t2.Part,      &t2.Track,      &t2.ISRC,       &t2.Year,
            &t2.Date,         &t2.Time,      &t2.recordedAt, &t2.MediaType,  &t3.BPM,
            &t3.Copyright,    &t3.Publisher, &t3.EncodedBy,  &t3.Encoder,    &t3.OriginalFileName,
            &t3.Length,       &t3.Size,      &t3.Delay,      &t3.InitialKey, &t4.OriginalAlbum,
            &t4.OriginalYear, &t4.FileOwner, &t4.FileType,   &t4.RadioName,  &t4.RadioOwner,
            &u.Commercial,    &u.Copyright,  &u.AudioFile,   &u.ArtistPage,  &u.AudioSource,
            &u.RadioStation,  &u.Payment,    &u.Publishers};
}

QStringList TBUPUrls::UserDefined() const {
    QStringList items;
    for (int i = 0; i < UserDefinedBox->count(); ++i)
        items.append(UserDefinedBox->itemText(i));
    return items;
}

void TBUPUrls::SetUserDefined(const QStringList& items) const {
    // Selecting the first item from code does not emit activated, the signal UserDefinedUrlSelect
    // listens to, so filling the box opens no address.
    SetItems(UserDefinedBox, items);
}

bool TBUPId3v2TreeView::HotTrack() const {
    return FTree->testAttribute(Qt::WA_Hover);
}
void TBUPId3v2TreeView::SetHotTrack(bool value) {
    FTree->setAttribute(Qt::WA_Hover, value);
}
bool TBUPId3v2TreeView::HideSelection() const {
    // The tree has no such setting of its own, so the value is kept as a dynamic property. Until
    // it is set, the property is an invalid variant and reads as false.
    return FTree->property("HideSelection").toBool();
}
void TBUPId3v2TreeView::SetHideSelection(bool value) {
    FTree->setProperty("HideSelection", value);
    QPalette p = FTree->palette();
    // The Inactive colour group is what the tree paints with while its window is not active.
    // Hiding gives the selection the plain background brush; showing gives it the same highlight
    // as in the active window.
    p.setBrush(QPalette::Inactive, QPalette::Highlight,
               value ? p.brush(QPalette::Inactive, QPalette::Base)
                     : p.brush(QPalette::Active, QPalette::Highlight));
    FTree->setPalette(p);
}
int TBUPId3v2TreeView::Width() const {
    return FTree->width();
}
void TBUPId3v2TreeView::SetWidth(int value) {
    // A fixed width sets minimum and maximum alike, so the layout gives all further room to the
    // pages.
    FTree->setFixedWidth(value);
}
bool TBUPId3v2TreeView::ReadOnly() const {
    return FTree->editTriggers() == QAbstractItemView::NoEditTriggers;
}
void TBUPId3v2TreeView::SetReadOnly(bool value) {
    // Turning read-only off lets the edit key start editing, not a click or a double click.
    // ReadOnly() tests for the absence of all triggers, so it matches either value set here.
    FTree->setEditTriggers(value ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
}

QString UrlAddress(const QString& url) {
    // Takes the part before the first NUL and trims it. An address followed by a NUL and further
    // text gives just the address; text without a NUL is used whole.
    return url.section(QChar(0), 0, 0).trimmed();
}

// Besides being well formed, the address must carry one of four schemes. A file: address is
// refused, as are a host name without a scheme and the "-" an empty row starts with.
bool IsOpenableUrl(const QString& url) {
    const QUrl u(UrlAddress(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto");
}

// The enumerator's value is the index into the table, so the texts must stand in the order of
// TBUID3MediaType. Some neighbouring entries carry the same text on purpose of the index: each
// enumerator needs its own place, even where two read alike.
QString MediaTypeText(TBUID3MediaType type) {
    static const char* const texts[] = {
        "Unknow",
        "Other digital media",
        "Other digital media",
        "Other analog media",
        "Wax cylinder",
        "8-track tape cassette",
        "CD",
        "CD",
        "CD-DDD",
        "CD-ADD",
        "CD-AAD",
        "Laserdisc",
        "Laserdisc",
        "Turntable records",
        "Turntable records - 33.33 rpm",
        "Turntable records - 45 rpm",
        "Turntable records - 71.29 rpm",
        "Turntable records - 76.59 rpm",
        "Turntable records - 78.26 rpm",
        "Turntable records - 80 rpm",
        "MiniDisc",
        "MiniDisc",
        "DAT",
        "DAT",
        "DAT - standard, 48 kHz/16 bits, linear",
        "DAT - mode 2, 32 kHz/16 bits, linear",
        "DAT - mode 3, 32 kHz/12 bits, nonlinear, low speed",
        "DAT - mode 5, 44.1 kHz/16 bits, linear",
        "DAT - mode 6, 44.1 kHz/16 bits, 'wide track' play",
        "DCC",
        "DCC",
        "DVD",
        "DVD",
        "Television",
        "Television - Pal",
        "Television - Netscam",
        "Television - Secam",
        "Video",
        "Video - Pal",
        "Video - Netscam",
        "Video - Secam",
        "Video - VHS",
        "Video - S-VHS",
        "Video - BetaMax",
        "Radio",
        "Radio - FM",
        "Radio - AM",
        "Radio - LW",
        "Radio - MW",
        "Telephone",
        "Telephone - ISDN",
        "MC",
        "MC - 4.75 cm/s (normal speed for a two sided cassette)",
        "MC - 9.5 cm/s",
        "MC - Type I cassette (ferric/normal)",
        "MC - Type II cassette (chrome)",
        "MC - Type III cassette (ferric chrome)",
        "MC - Type IV cassette (metal)",
        "Reel",
        "Reel - 9.5 cm/s",
        "Reel - 19 cm/s",
        "Reel - 38 cm/s",
        "Reel - 76 cm/s",
        "Reel - Type I cassette (ferric/normal)",
        "Reel - Type II cassette (chrome)",
        "Reel - Type III cassette (ferric chrome)",
        "Reel - Type IV cassette (metal)",
        "DAT - mode 4, 32 kHz/12 bits, 4 channels",
    };
    // Ties the table's length to the last enumerator, which is why DAT mode 4 stands at the end
    // and not beside the other DAT modes. It catches a missing or extra text, but not two texts
    // that have changed places.
    static_assert(std::size(texts) == mtDAT_32KHZ_12B_4CH + 1);
    return QString::fromLatin1(texts[type]);
}

QString FileTypeText(TBUID3FileType type) {
    static const char* const texts[] = {"Unknow",
                                        "MPEG Audio",
                                        "MPEG 1/2 layer I",
                                        "MPEG 1/2 layer II",
                                        "MPEG 1/2 layer III",
                                        "MPEG 2.5",
                                        "Advanced audio compression",
                                        "VQF",
                                        "Pulse Code Modulated audio"};
    // As with the media types, a new enumerator needs a text at the same position; this check
    // covers the number of texts, not their order.
    static_assert(std::size(texts) == ftPCM + 1);
    return QString::fromLatin1(texts[type]);
}

TBUVisualId3v2::TBUVisualId3v2(QWidget* owner)
    : QWidget(owner), FId3v2(new TBUId3v2(this)), FTree(new QTreeWidget(this)), FTreeMirror(FTree),
      FPages(new QStackedWidget(this)), FPopup(new QMenu(this)) {
    resize(430, 300);
    // The tree keeps its width at the left; the pages take the rest.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTree);
    layout->addWidget(FPages, 1);
    FTree->setObjectName("TreeView");
    FTree->setHeaderHidden(true);
    FTreeMirror.SetWidth(120);
    FTreeMirror.SetReadOnly(true);
    FTreeMirror.SetHotTrack(true);
    FTreeMirror.SetHideSelection(false);
    FPages->setObjectName("PageControl");

    TBUPInformation& info = FDatas.Informations;
    QWidget* panel = AddPage(
        "Informations", 165,
        {"FileName", "Tag Present", "Tag Size", "Tag Version", "Unsynchro", "Experimental", "Extended"});
    // The captions above, these rows and the names below are parallel lists: position i in each
    // belongs to the same row of the panel. An entry added to one must be added to the others at
    // the same place, and the loop's count raised with them.
    TBUPValue* infoRows[] = {&info.FileName,  &info.TagPresent,   &info.TagSize, &info.TagVersion,
                             &info.Unsynchro, &info.Experimental, &info.Extended};
    const char* infoNames[] = {"FileName",  "TagPresent",   "TagSize", "TagVersion",
                               "Unsynchro", "Experimental", "Extended"};
    for (int i = 0; i < 7; ++i)
        infoRows[i]->Widget = ValueRow(panel, i, QStringLiteral("Informations.") + infoNames[i]);

    TBUPUrls& urls = FDatas.Urls;
    panel = AddPage("Urls", 225,
                    {"Commercial", "Copyright", "Audio File", "Artist Page", "Audio Source", "Radio Station",
                     "Payment", "Publishers", "User Defined"});
    TBUPValue* urlRows[] = {&urls.Commercial,  &urls.Copyright,    &urls.AudioFile, &urls.ArtistPage,
                            &urls.AudioSource, &urls.RadioStation, &urls.Payment,   &urls.Publishers};
    const char* urlNames[] = {"Commercial",  "Copyright",    "AudioFile", "ArtistPage",
                              "AudioSource", "RadioStation", "Payment",   "Publishers"};
    // These rows must come from UrlRow, because Fill casts their widgets to TUrlLabel.
    for (int i = 0; i < 8; ++i)
        urlRows[i]->Widget = UrlRow(panel, i, QStringLiteral("Urls.") + urlNames[i]);
    urls.UserDefinedBox = ListRow(panel, 8, "Urls.UserDefined");
    // The activated signal comes only from the user's choice, and also when the current item is
    // chosen again. A list with a single address can therefore still be opened.
    connect(urls.UserDefinedBox, &QComboBox::activated, this, &TBUVisualId3v2::UserDefinedUrlSelect);

    BuildPhotos();

    TBUPMisc& misc = FDatas.Misc;
    panel = AddPage("Misc", 100, {"Involved Pers", "Seller", "Price", "Purchased the"});
    misc.InvolvedPersons.Widget = ListRow(panel, 0, "Misc.InvolvedPersons");
    misc.Seller.Widget = ValueRow(panel, 1, "Misc.Seller");
    misc.Price.Widget = ValueRow(panel, 2, "Misc.Price");
    misc.PurchasedThe.Widget = ValueRow(panel, 3, "Misc.PurchasedThe");
    // The popularimeter's rows stand in a second panel below the first.
    QWidget* page = panel->parentWidget();
    auto* second = new QFrame(page);
    second->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The first panel ends at 10 + 100 = 110, so this one starts 5 pixels below it. Being a direct
    // child of the page, it is shifted by FitCaptions together with the first.
    second->setGeometry(PanelLeft, 115, PanelWidth, 75);
    const char* popm[] = {"Counter", "Rating", "User Email"};
    TBUPValue* popmRows[] = {&misc.Counter, &misc.Rating, &misc.UserEmail};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(popm[i], page);
        caption->move(6, 120 + RowStep * i);
        auto* value = new QLabel("-", second);
        // The object name is the caption without its blanks: "User Email" gives "Misc.UserEmail".
        value->setObjectName(QStringLiteral("Misc.") + QString(popm[i]).remove(' '));
        value->setGeometry(6, 4 + RowStep * i, PanelWidth - 12, 17);
        popmRows[i]->Widget = value;
    }

    TBUPText1& t1 = FDatas.Texts.Text1;
    panel = AddPage("Part 1", 250,
                    {"Creation", "Title", "SubTitle", "Artist(s)", "Band", "Conductor", "Remixed by",
                     "Composer(s)", "Lyricist(s)", "Langague(s)"});
    t1.Creation.Widget = ValueRow(panel, 0, "Texts.Text1.Creation");
    t1.Title.Widget = ValueRow(panel, 1, "Texts.Text1.Title");
    t1.SubTitle.Widget = ValueRow(panel, 2, "Texts.Text1.SubTitle");
    t1.Artists.Widget = ListRow(panel, 3, "Texts.Text1.Artists");
    t1.Band.Widget = ValueRow(panel, 4, "Texts.Text1.Band");
    t1.Conductor.Widget = ValueRow(panel, 5, "Texts.Text1.Conductor");
    t1.RemixedBy.Widget = ValueRow(panel, 6, "Texts.Text1.RemixedBy");
    t1.Composers.Widget = ListRow(panel, 7, "Texts.Text1.Composers");
    t1.Lyricists.Widget = ListRow(panel, 8, "Texts.Text1.Lyricists");
    t1.Languages.Widget = ListRow(panel, 9, "Texts.Text1.Languages");

    TBUPText2& t2 = FDatas.Texts.Text2;
    panel = AddPage("Part 2", 250,
                    {"Content Type", "Album", "Part", "Track", "ISRC", "Year", "Date", "Time", "Recorded at",
                     "Media Type"});
    TBUPValue* t2Rows[] = {&t2.ContentType, &t2.Album, &t2.Part, &t2.Track,      &t2.ISRC,
                           &t2.Year,        &t2.Date,  &t2.Time, &t2.recordedAt, &t2.MediaType};
    const char* t2Names[] = {"ContentType", "Album", "Part", "Track",      "ISRC",
                             "Year",        "Date",  "Time", "recordedAt", "MediaType"};
    for (int i = 0; i < 10; ++i)
        t2Rows[i]->Widget = ValueRow(panel, i, QStringLiteral("Texts.Text2.") + t2Names[i]);

    TBUPText3& t3 = FDatas.Texts.Text3;
    panel = AddPage("Part 3", 250,
                    {"BPM", "Copyright", "Publisher", "Encoded By", "Encoder", "O. FileName", "Length",
                     "Size", "Delay", "Initial Key"});
    TBUPValue* t3Rows[] = {&t3.BPM,     &t3.Copyright,        &t3.Publisher, &t3.EncodedBy,
                           &t3.Encoder, &t3.OriginalFileName, &t3.Length,    &t3.Size,
                           &t3.Delay,   &t3.InitialKey};
    const char* t3Names[] = {"BPM",    "Copyright", "Publisher", "EncodedBy", "Encoder", "OriginalFileName",
                             "Length", "Size",      "Delay",     "InitialKey"};
    for (int i = 0; i < 10; ++i)
        t3Rows[i]->Widget = ValueRow(panel, i, QStringLiteral("Texts.Text3.") + t3Names[i]);

    TBUPText4& t4 = FDatas.Texts.Text4;
    panel = AddPage("Part 4", 225,
                    {"O. Album", "O. Artist(s)", "O. Lyricist(s)", "O. Year", "File Owner", "File Type",
                     "Radio Name", "Radio Owner", "User Defined"});
    t4.OriginalAlbum.Widget = ValueRow(panel, 0, "Texts.Text4.OriginalAlbum");
    t4.OriginalArtists.Widget = ListRow(panel, 1, "Texts.Text4.OriginalArtists");
    t4.OriginalLyricists.Widget = ListRow(panel, 2, "Texts.Text4.OriginalLyricists");
    t4.OriginalYear.Widget = ValueRow(panel, 3, "Texts.Text4.OriginalYear");
    t4.FileOwner.Widget = ValueRow(panel, 4, "Texts.Text4.FileOwner");
    t4.FileType.Widget = ValueRow(panel, 5, "Texts.Text4.FileType");
    t4.RadioName.Widget = ValueRow(panel, 6, "Texts.Text4.RadioName");
    t4.RadioOwner.Widget = ValueRow(panel, 7, "Texts.Text4.RadioOwner");
    t4.UserDefined.Widget = ListRow(panel, 8, "Texts.Text4.UserDefined");

    // Must run after the last page is built, since it measures the captions of the pages that
    // exist, and only once, since each call moves the panels further from where they stand.
    FitCaptions();
    BuildTree();
}

// Builds a page with its captions at the left and an empty raised panel beside them, and returns
// the panel for the rows to be placed in. The caller picks a height that holds its rows: ten rows
// end at 4 + 9 * 24 + 17 = 237, which fits in 250.
QWidget* TBUVisualId3v2::AddPage(const QString& caption, int panelHeight, const QStringList& captions) {
    auto* page = new QWidget(FPages);
    // TreeViewChange looks the page up by this name, so it must equal the text of the page's tree
    // node.
    page->setObjectName(caption);
    FPages->addWidget(page);
    for (int i = 0; i < captions.size(); ++i)
        (new QLabel(captions[i], page))->move(6, 15 + RowStep * i);
    auto* panel = new QFrame(page);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(PanelLeft, PanelTop, PanelWidth, panelHeight);
    return panel;
}

void TBUVisualId3v2::FitCaptions() {
    // The panels of a page stand right of its widest caption, which the font may make wider
    // than the room the design gives it.
    for (int i = 0; i < FPages->count(); ++i) {
        QWidget* page = FPages->widget(i);
        int right = 0;
        // Only direct children count: the value labels are inside the panels and must not widen
        // the caption column. The picture is a label directly on its page too, so it is left out
        // by name.
        for (const QLabel* caption : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (caption != FPicture)
                right = std::max(right, caption->x() + caption->sizeHint().width());
        // Keeps 6 pixels between the widest caption and the panel. If that caption ends at x = 96,
        // the shift is 96 + 6 - 80 = 22 and the panel moves to 102; if it ends at 74 or less,
        // nothing moves.
        const int shift = std::max(0, right + 6 - PanelLeft);
        // QLabel derives from QFrame, so this search finds the captions as well; the cast sorts
        // them out and leaves the panels.
        for (QFrame* panel : page->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QLabel*>(panel))
                panel->move(panel->x() + shift, panel->y());
    }
}

QLabel* TBUVisualId3v2::ValueRow(QWidget* panel, int row, const QString& name) {
    auto* value = new QLabel("-", panel);
    value->setObjectName(name);
    // The label is 12 pixels narrower than the panel, which leaves 6 on each side.
    value->setGeometry(6, 4 + RowStep * row, PanelWidth - 12, 17);
    return value;
}

QLabel* TBUVisualId3v2::UrlRow(QWidget* panel, int row, const QString& name) {
    auto* value = new TUrlLabel("-", panel);
    value->setObjectName(name);
    value->setGeometry(6, 4 + RowStep * row, PanelWidth - 12, 17);
    return value;
}

QComboBox* TBUVisualId3v2::ListRow(QWidget* panel, int row, const QString& name) {
    auto* box = new QComboBox(panel);
    box->setObjectName(name);
    // The box is 4 pixels higher than a label and starts 2 pixels further up, so both have the
    // same middle line and fit the same row step.
    box->setGeometry(6, 4 + RowStep * row - 2, PanelWidth - 12, 21);
    return box;
}

void TBUVisualId3v2::BuildPhotos() {
    QWidget* panel = AddPage("Photos", 60, {"Types", "Description"});
    QWidget* page = panel->parentWidget();
    FTypes = ListRow(panel, 0, "Types");
    // Connected to currentIndexChanged, which also fires when code changes the index. FillPhotos
    // therefore blocks the box's signals while it refills it.
    connect(FTypes, &QComboBox::currentIndexChanged, this, &TBUVisualId3v2::TypesChange);
    FDescription = new QLabel(panel);
    FDescription->setObjectName("Description");
    FDescription->setGeometry(6, 4 + RowStep, PanelWidth - 12, 30);
    FDescription->setWordWrap(true);
    FDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created before the event filter is installed, because eventFilter reads FPicture for each
    // resize event it gets.
    FPicture = new QLabel(page);
    FPicture->setObjectName("Picture");
    FPicture->setAlignment(Qt::AlignCenter);
    // The picture fills the page below the panel, 10 pixels from its sides.
    page->installEventFilter(this);
    FPicture->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position relative to the picture, while the menu wants screen
    // coordinates.
    connect(FPicture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FPicture->mapToGlobal(at)); });
    QAction* save = FPopup->addAction("&Save...", this, &TBUVisualId3v2::SaveClick);
    save->setObjectName("Save");
    QAction* stretch = FPopup->addAction("Stretch", this, &TBUVisualId3v2::StretchClick);
    stretch->setObjectName("Stretch");
    stretch->setCheckable(true);
}

bool TBUVisualId3v2::eventFilter(QObject* watched, QEvent* event) {
    // Follows the size of the Photos page. The panel ends at y = 70, the picture starts at 85, and
    // a page of 310 by 300 gives it 290 by 205, which leaves 10 pixels at the sides and at the
    // bottom.
    if (event->type() == QEvent::Resize && watched == FPicture->parentWidget()) {
        const QSize page = static_cast<QResizeEvent*>(event)->size();
        FPicture->setGeometry(10, 85, page.width() - 20, page.height() - 95);
    }
    // The event is passed on in either case, so the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// The node texts must match the captions given to AddPage. Their order is free, as pages are found
// by name: Urls is the second page built but the last node here.
void TBUVisualId3v2::BuildTree() {
    auto node = [this](QTreeWidgetItem* parent, const QString& text) {
        auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(FTree, {text});
        return item;
    };
    QTreeWidgetItem* first = node(nullptr, "Informations");
    node(nullptr, "Misc");
    node(nullptr, "Photos");
    QTreeWidgetItem* texts = node(nullptr, "Texts");
    for (const char* part : {"Part 1", "Part 2", "Part 3", "Part 4"})
        node(texts, part);
    node(nullptr, "Urls");
    FTree->expandAll();
    // Selected before the signal is connected, so no page change is triggered. None is needed,
    // since Informations is the first page added and the stack already shows it.
    FTree->setCurrentItem(first);
    connect(FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { TreeViewChange(node); });
}

void TBUVisualId3v2::TreeViewChange(QTreeWidgetItem* node) {
    if (!node)
        return;
    // "Texts" only groups its four parts and has no page of that name, so selecting it leaves the
    // current page on view.
    if (QWidget* page = FPages->findChild<QWidget*>(node->text(0), Qt::FindDirectChildrenOnly))
        FPages->setCurrentWidget(page);
}

void TBUVisualId3v2::SetFileName(const QString& value) {
    // An unreadable file or a damaged tag must not keep the widget from updating, so the error
    // ends here and Fill runs in both cases.
    try {
        FId3v2->SetFileName(value);
    } catch (const std::exception&) {
        // What the reader got before the error is shown all the same.
    }
    Fill();
}

// Copies the reader's present state into the rows and overwrites what they showed for the previous
// file. Texts from the tag pass through Shown on the way, so that terminators don't reach the
// labels.
void TBUVisualId3v2::Fill() {
    const QLocale locale;
    TBUPInformation& info = FDatas.Informations;
    info.FileName.Set(QFileInfo(FId3v2->FileName()).fileName());
    info.TagPresent.Set(TrueFalse(FId3v2->TagPresent()));
    info.TagSize.Set(QString::number(FId3v2->TagSize()) + " byte(s)");
    // Two decimals with the locale's decimal sign: a version of 2.3 shows as 2.30 or 2,30.
    info.TagVersion.Set(locale.toString(FId3v2->Version(), 'f', 2));
    info.Unsynchro.Set(TrueFalse(FId3v2->Unsynchronisation()));
    info.Experimental.Set(TrueFalse(FId3v2->Experimental()));
    info.Extended.Set(TrueFalse(FId3v2->ExtendedHeader()));

    FillPhotos();

    const TBUId3Web& web = FId3v2->Web();
    TBUPUrls& urls = FDatas.Urls;
    const std::pair<TBUPValue*, QString> urlRows[] = {
        {&urls.Commercial, web.CommercialInfo},
        {&urls.Copyright, web.LegalInfo},
        {&urls.AudioFile, web.OfficialAudio},
        {&urls.ArtistPage, web.OfficialArtist},
        {&urls.AudioSource, web.OfficialAudioSource},
        {&urls.RadioStation, web.InternetRadioStation},
        {&urls.Payment, web.Payment},
        {&urls.Publishers, web.Publishers},
    };
    // The cast relies on the constructor having made these eight rows with UrlRow. SetUrl is
    // needed instead of Set because it also chooses the cursor.
    for (const auto& [row, url] : urlRows)
        static_cast<TUrlLabel*>(row->Widget)->SetUrl(Shown(url));
    urls.SetUserDefined(
        PairItems(FId3v2->UserDefinedWeb(), [](const TBUID3UDUrl& p) { return Shown(p.URL()); }));

    TBUPMisc& misc = FDatas.Misc;
    misc.InvolvedPersons.Set(PairItems(FId3v2->InvolvedPeople(), [](const TBUIdIpl& p) {
        return Shown(p.Person()) + " (" + Shown(p.Job()) + ")";
    }));
    misc.Seller.Set(Shown(FId3v2->Owner().Seller));
    misc.Price.Set(Shown(FId3v2->Owner().Price));
    misc.PurchasedThe.Set(locale.toString(FId3v2->Owner().DatePurchased, QLocale::ShortFormat));

    // Row names and field names differ in places: Title shows ContentDescription, RemixedBy shows
    // ModifiedBy and OriginalAlbum shows OriginalTitle. Go by the pairs below when tracing a row
    // back to the tag.
    const TBUId3Text& t = FId3v2->Texts();
    TBUPText1& t1 = FDatas.Texts.Text1;
    t1.Creation.Set(Shown(t.Date));
    t1.Title.Set(Shown(t.ContentDescription));
    t1.SubTitle.Set(Shown(t.SubTitle));
    t1.Artists.Set(Shown(t.Performers));
    t1.Band.Set(Shown(t.Band));
    t1.Conductor.Set(Shown(t.Conductor));
    t1.RemixedBy.Set(Shown(t.ModifiedBy));
    t1.Composers.Set(Shown(t.Composer));
    t1.Lyricists.Set(Shown(t.Lyricists));
    t1.Languages.Set(Shown(t.Languages));
    TBUPText2& t2 = FDatas.Texts.Text2;
    t2.ContentType.Set(Shown(t.ContentGroup));
    t2.Album.Set(Shown(t.Album));
    t2.Part.Set(Shown(t.PartOf));
    t2.Track.Set(Shown(t.TrackNumber));
    t2.ISRC.Set(Shown(t.ISRC));
    t2.Year.Set(Shown(t.Year));
    t2.Date.Set(Shown(t.Date));
    t2.Time.Set(Shown(t.Time));
    t2.recordedAt.Set(Shown(t.recordingDate));
    t2.MediaType.Set(MediaTypeText(t.MediaType));
    TBUPText3& t3 = FDatas.Texts.Text3;
    t3.BPM.Set(QString::number(t.BPM));
    t3.Copyright.Set(Shown(t.Copyright));
    t3.Publisher.Set(Shown(t.Publisher));
    t3.EncodedBy.Set(Shown(t.EncodedBy));
    t3.Encoder.Set(Shown(t.EncodingSoftware));
    t3.OriginalFileName.Set(Shown(t.OriginalFileName));
    t3.Length.Set(Shown(t.Length));
    t3.Size.Set(QString::number(t.Size) + " byte(s)");
    t3.Delay.Set(QString::number(t.PlaylistDelay) + " millisecond(s)");
    t3.InitialKey.Set(Shown(t.InitialKey));
    TBUPText4& t4 = FDatas.Texts.Text4;
    t4.OriginalAlbum.Set(Shown(t.OriginalTitle));
    t4.OriginalArtists.Set(Shown(t.OriginalArtist));
    t4.OriginalLyricists.Set(Shown(t.OriginalLyricists));
    t4.OriginalYear.Set(Shown(t.OriginalReleaseYear));
    t4.FileOwner.Set(Shown(t.FileOwner));
    t4.FileType.Set(FileTypeText(t.FileType));
    t4.RadioName.Set(Shown(t.InternetRadioName));
    t4.RadioOwner.Set(Shown(t.InternetRadioOwner));
    t4.UserDefined.Set(PairItems(FId3v2->UserDefinedText(), [](const TBUID3UDText& p) {
        return Shown(p.Value()) + " (" + Shown(p.Description()) + ")";
    }));

    misc.Counter.Set(QString::number(FId3v2->Popularimeter().Counter));
    // Scales the rating from 0..255 to percent, multiplying first so that small ratings are not
    // lost in the division: 51 gives 5100 / 255 = 20%, and 255 gives 100%.
    misc.Rating.Set(QString::number(FId3v2->Popularimeter().Rating * 100 / 255) + "%");
    misc.UserEmail.Set(Shown(FId3v2->Popularimeter().UserEmail));
}

void TBUVisualId3v2::FillPhotos() {
    // Clearing and adding items would change the current index and call TypesChange in the middle
    // of the refill. The signals stay blocked to the end of the method, so the first picture is
    // shown by the direct call below.
    const QSignalBlocker block(FTypes);
    FTypes->clear();
    FPicture->clear();
    FDescription->clear();
    // Without this, a new file whose first picture is of the kind already on view would look
    // unchanged to TypesChange and its picture would not be drawn.
    FShownKind = -1;
    FCaptions.clear();
    // FCaptions takes the caption of each kind, with or without a picture, so its indexes equal
    // those of Kinds. The combo box gets only kinds whose image has a width. Kinds is in caption
    // order, so a tag with both covers opens on "Cover Back".
    for (const auto& [caption, type] : Kinds) {
        FCaptions.append(caption);
        if (FId3v2->Images().Pictures.Item(type).Image.width() > 0)
            FTypes->addItem(caption);
    }
    if (FTypes->count() > 0) {
        FTypes->setCurrentIndex(0);
        TypesChange();
    }
}

void TBUVisualId3v2::TypesChange() {
    if (FTypes->currentIndex() < 0) {
        FPicture->clear();
        FDescription->clear();
        return;
    }
    // The box's own index counts only the kinds present, so the caption is looked up instead. In a
    // tag with nothing but a front cover, box index 0 is "Cover Front", which is entry 7 of Kinds
    // and picture type 3.
    const int kind = int(FCaptions.indexOf(FTypes->currentText()));
    if (kind < 0 || kind == FShownKind)
        return;
    // SaveClick uses this index to find the picture again, so it must change together with the
    // pixmap.
    FShownKind = kind;
    const int type = Kinds[kind].second;
    FPicture->setPixmap(QPixmap::fromImage(FId3v2->Images().Pictures.Item(type).Image));
    FDescription->setText(Shown(FId3v2->Images().Infos.Item(type)));
}

void TBUVisualId3v2::SaveClick() {
    // With no picture on view there is nothing to save; the index is tested first because -1 must
    // not reach Kinds below.
    if (FShownKind < 0 || FPicture->pixmap().isNull() || FPicture->pixmap().width() == 0) {
        Beep();
        return;
    }
    const TBUIdPicture& picture = FId3v2->Images().Pictures.Item(Kinds[FShownKind].second);
    // An empty name means that no file was chosen, and the method ends without a message.
    const QString name = SaveFileDialog("Save Picture As", PictureFilter(picture.MimeType));
    if (name.isEmpty())
        return;
    // The bytes as the tag holds them: nothing is encoded again.
    QString error;
    if (!WriteFileAtomically(name, picture.Data, &error))
        ShowException(QString::fromStdString(EFCreateError(name, error).what()));
}

void TBUVisualId3v2::StretchClick() {
    // The menu item's check mark toggles by itself on a click. Both start switched off and change
    // together, so the mark tells the label's state. Stretching fills the label without keeping
    // the picture's proportions.
    FPicture->setScaledContents(!FPicture->hasScaledContents());
}

void TBUVisualId3v2::UserDefinedUrlSelect(int index) {
    // The item's text is the address itself. The same check as for the single rows applies, so
    // choosing an item that holds other text does nothing.
    const QString url = FDatas.Urls.UserDefinedBox->itemText(index);
    if (IsOpenableUrl(url))
        Launcher().Open(UrlAddress(url), QString(), QString());
}
