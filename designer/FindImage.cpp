/*
 * Lets the user pick an image file from a folder tree and a scrolling grid of thumbnails. A new
 * folder or file type leads to cbSelectExtensionChange, which discards the old grid, loads the
 * matching files mask by mask and selects the first thumbnail. FFileName carries the selection: a
 * click sets it, OK requires it, and a double click sets it and closes the dialog at once. The
 * grid cursor is static and is reset before each fill.
 */
#include "designer/FindImage.h"

#include "platform/shell/FolderTree.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int ThumbnailSize = 100;

// The red frame behind the selected thumbnail; its inside stays clear.
class TSelectionFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The masks of each item of the file type box, searched in this order.
const QStringList& MasksOf(int item) {
    static const QStringList masks[] = {{"*.jpg", "*.jpeg", "*.bmp"}, {"*.jpg"}, {"*.jpeg"}, {"*.bmp"}};
    // An index outside the list, such as the -1 of a combo box with no current item, falls back to
    // the first entry.
    return masks[item >= 0 && item < 4 ? item : 0];
}

// Long names are cut: the first file of a mask leaves more room for its frame.
QString ThumbnailCaption(const QString& name, bool firstOfMask) {
    if (name.size() <= 17)
        return name;
    // "holiday_photo1.jpg" has 18 characters: as the first file it becomes "holiday_photo1...", as
    // a later one "holiday_photo1.jp...".
    return name.left(firstOfMask ? 14 : 17) + "...";
}

} // namespace

// The cursor starts one column step before the grid, since AddThumbnails advances by 120 before
// placing: -110 + 120 = 10. Being static, it is shared by all instances of the dialog.
int TfrmFindImage::FCursorX = -110;
int TfrmFindImage::FCursorY = 10;

// The picture is forced to a square, whatever its proportions. A file that cannot be decoded gives
// a null image, which AddThumbnails tests for.
QImage LoadThumbnail(const QString& path) {
    QImageReader reader(path);
    reader.setScaledSize(QSize(ThumbnailSize, ThumbnailSize));
    return reader.read();
}

TMyImage::TMyImage(const QImage& picture, QWidget* parent) : QWidget(parent), FPicture(picture) {}

void TMyImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), FPicture);
}

void TMyImage::mouseReleaseEvent(QMouseEvent* event) {
    // The release has to fall inside the widget, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

// Qt delivers a normal press and release before the double click, so OnClick has already run for
// this thumbnail.
void TMyImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

TfrmFindImage::TfrmFindImage(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ft(Named(new TFolderTree(this), "ft")),
      cbSelectExtension(Named(new QComboBox(this), "cbSelectExtension")),
      sb(Named(new QScrollArea(this), "sb")), shpBack(Named(new TSelectionFrame, "shpBack")),
      cmdOk(Named(new QPushButton("&OK", this), "cmdOk")),
      cmdCancel(Named(new QPushButton("&Cancel", this), "cmdCancel")) {
    setObjectName("frmFindImage");
    setWindowTitle("Find Images");
    setFixedSize(500, 380);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(160, 160, 170));
    setPalette(colours);

    ft->setGeometry(8, 8, 220, 326);
    ft->SetActive(true);
    ft->OnChange = [this](const QModelIndex& node) { ftChange(node); };

    cbSelectExtension->setGeometry(236, 8, 256, 24);
    cbSelectExtension->addItems({"All files (*.jpg;*.jpeg;*.bmp)", "JPEG Images (*.jpg)",
                                 "JPEG Images (*.jpeg)", "Bitmaps (*.bmp)|*.bmp"});
    cbSelectExtension->setCurrentIndex(0);
    // Connected after the items and index are set, so that filling the box does not start a
    // thumbnail search.
    connect(cbSelectExtension, &QComboBox::currentIndexChanged, this, [this] { cbSelectExtensionChange(); });

    sb->setGeometry(236, 40, 256, 294);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName("sbContent");
    // The scroll area takes ownership of the content widget, and with it of the frame and the
    // thumbnails placed on it.
    sb->setWidget(content);
    shpBack->setParent(content);
    shpBack->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Four pixels larger than a thumbnail, which leaves a border of two on each side once
    // SelectThumbnail has placed it.
    shpBack->setGeometry(0, 0, ThumbnailSize + 4, ThumbnailSize + 4);
    shpBack->hide();

    for (QPushButton* button : {cmdOk, cmdCancel})
        button->setFlat(true);
    cmdOk->setGeometry(316, 344, 84, 28);
    cmdCancel->setGeometry(408, 344, 84, 28);
    connect(cmdOk, &QPushButton::clicked, this, &TfrmFindImage::cmdOkClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmFindImage::cmdCancelClick);
}

void TfrmFindImage::ShowStartFolder() {
    ft->SelectPath(FFolder);
}

void TfrmFindImage::ftChange(const QModelIndex& node) {
    FFolder = ft->NodePath(node);
    cbSelectExtensionChange();
}

void TfrmFindImage::cbSelectExtensionChange() {
    FCursorX = -110;
    FCursorY = 10;
    shpBack->hide();
    // Cleared along with the grid, so that OK cannot return a file from the previous folder when
    // the new one has no pictures.
    FFileName.clear();
    QWidget* content = sb->widget();
    // Thumbnails and captions are both direct children and go together, while the frame is kept
    // for reuse. findChildren returns a separate list, so deleting while looping over it is fine.
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != shpBack)
            delete child;
    // No folder chosen (no node selected): nothing to show.
    if (!FFolder.isEmpty())
        for (const QString& mask : MasksOf(cbSelectExtension->currentIndex()))
            AddThumbnails(mask);
    // FCursorY is the top of the last row. Its captions end 125 pixels below that, so 130 leaves a
    // small margin; an almost empty grid still fills the viewport.
    content->resize(sb->viewport()->width(),
                    std::max(FCursorY + ThumbnailSize + 30, sb->viewport()->height()));
    const QList<TMyImage*> shown = Thumbnails();
    if (!shown.isEmpty())
        SelectThumbnail(shown.front());
}

// Called once per mask, going on from the cursor where the previous mask stopped, so all masks
// share one grid.
void TfrmFindImage::AddThumbnails(const QString& mask) {
    QDir folder(FFolder);
    const QStringList names =
        folder.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QWidget* content = sb->widget();
    for (int i = 0; i < names.size(); ++i) {
        const QString path = folder.filePath(names[i]);
        const QImage picture = LoadThumbnail(path);
        if (picture.isNull())
            continue; // not a picture that decodes: the next one takes its place
        // The cursor moves only for pictures that decoded, which leaves no gaps. Columns lie at x
        // 10 and 130; the next step to 250 exceeds 200 and starts a new row 130 pixels lower.
        FCursorX += 120;
        if (FCursorX > 200) {
            FCursorY += 130;
            FCursorX = 10;
        }
        auto* image = new TMyImage(picture, content);
        image->setGeometry(FCursorX, FCursorY, ThumbnailSize, ThumbnailSize);
        image->FPath = path;
        image->OnClick = [this](TMyImage* clicked) { SelectThumbnail(clicked); };
        image->OnDblClick = [this](TMyImage* clicked) { ChooseThumbnail(clicked); };
        // Children added to a parent that is already visible stay hidden until they are shown.
        image->show();
        auto* caption = new QLabel(ThumbnailCaption(names[i], i == 0), content);
        caption->setGeometry(FCursorX, FCursorY + ThumbnailSize + 5, ThumbnailSize, 20);
        caption->show();
    }
}

QList<TMyImage*> TfrmFindImage::Thumbnails() const {
    return sb->widget()->findChildren<TMyImage*>(Qt::FindDirectChildrenOnly);
}

void TfrmFindImage::SelectThumbnail(TMyImage* image) {
    for (TMyImage* other : Thumbnails())
        other->FSelected = false;
    image->FSelected = true;
    // A thumbnail at (130, 10) puts the frame at (128, 8). Lowering it keeps it behind the
    // thumbnails, so just its border shows.
    shpBack->move(image->x() - 2, image->y() - 2);
    shpBack->lower();
    shpBack->show();
    FFileName = image->FPath;
}

void TfrmFindImage::ChooseThumbnail(TMyImage* image) {
    // Set here as well, so the result does not depend on an earlier click having selected the
    // thumbnail.
    FFileName = image->FPath;
    SetModalResult(this, mrOk);
}

void TfrmFindImage::cmdOkClick() {
    if (FFileName.isEmpty()) {
        ShowMessage("You must select an image first!");
        // The dialog stays open, with no modal result set.
        return;
    }
    SetModalResult(this, mrOk);
}

void TfrmFindImage::cmdCancelClick() {
    // FFileName keeps the last selection on cancel, so a caller has to go by the modal result and
    // not by the name.
    SetModalResult(this, mrCancel);
}
