/*
 * Shows tab-separated rows as columns under a header that the list only points to. AddRow stores
 * each row's text and audio mark in its item, and TTrackRowDelegate reads them back when it
 * paints, together with the header's section widths of that moment. A width changed in the header
 * therefore shows once the list is painted again.
 */
#include "ripper/TrackListBox.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// The key colour of the row icons: RowBitmap makes its pixels transparent, so nothing visible in
// an icon may use it.
const QColor Olive(128, 128, 0);
} // namespace

QPixmap RowBitmap(bool audio) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Olive);
    QPainter p(&image);
    // Smoothed edges would blend with the olive, no longer match it exactly and stay visible as a
    // fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (audio) {
        // A note.
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawEllipse(3, 10, 4, 3);
        p.drawLine(7, 11, 7, 2);
        p.drawLine(7, 2, 12, 4);
    } else {
        // A disc with its hole.
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::lightGray);
        p.drawEllipse(1, 1, 13, 13);
        p.setBrush(Olive);
        p.drawEllipse(6, 6, 3, 3);
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(Olive.rgb(), Qt::MaskInColor)));
    return pixmap;
}

class TTrackRowDelegate : public QStyledItemDelegate {
public:
    explicit TTrackRowDelegate(TTrackListBox* list) : QStyledItemDelegate(list), FList(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TTrackListBox::RowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        const QPixmap icon = !FList->FIcons                                  ? QPixmap()
                             : index.data(TTrackListBox::AudioRole).toBool() ? FList->AudioBitmap
                                                                             : FList->DataBitmap;
        if (!icon.isNull())
            p->drawPixmap(option.rect.left(), option.rect.top(), icon);
        QRect cell = option.rect.adjusted(icon.width(), 0, 0, 0);
        const QStringList fields = index.data().toString().split('\t');
        p->setPen(selected ? pal.highlightedText().color() : QColor(0, 0, 128));
        int x = cell.left();
        for (int k = 0; k < fields.size(); ++k) {
            int width = k < FList->FHeader->count() ? FList->FHeader->sectionSize(k) : 0;
            // The first field starts right of the icon, so it gives up that width: with a section
            // of 100 and a 16-pixel icon it gets 84, and the second field starts at 100, under its
            // own section.
            if (k == 0)
                width -= icon.width();
            const QRect r(x, cell.top(), std::max(width, 0), cell.height());
            p->setClipRect(r);
            p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, fields[k]);
            x += r.width();
        }
        p->restore();
    }

private:
    TTrackListBox* FList;
};

TTrackListBox::TTrackListBox(QHeaderView* header, QWidget* parent, bool icons)
    : QListWidget(parent), AudioBitmap(RowBitmap(true)), DataBitmap(RowBitmap(false)), FHeader(header),
      FIcons(icons) {
    setObjectName("TrackList");
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setItemDelegate(new TTrackRowDelegate(this));
}

void TTrackListBox::AddRow(const QString& text, bool audio) {
    auto* item = new QListWidgetItem(text, this);
    item->setData(AudioRole, audio);
}

// item() gives null for a row outside the list, which counts as not audio.
bool TTrackListBox::IsAudio(int row) const {
    const QListWidgetItem* it = item(row);
    return it && it->data(AudioRole).toBool();
}
