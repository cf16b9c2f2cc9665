#include "support/TextFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace {
// The delegate's own filling of a cell's option (the icon, the check box, the text).
struct TOptionProbe : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};
} // namespace

int TextWidth(const QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text);
}

int CellTextRoom(const QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.rect = view->visualRect(index);
    TOptionProbe probe;
    probe.initStyleOption(&option, index);
    // The text is drawn inside a margin on each side of its rectangle.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view).width() - 2 * margin;
}

int HeaderTextRoom(const QHeaderView* header, int section) {
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect =
        QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    option.section = section;
    option.textAlignment = header->defaultAlignment();
    option.text = header->model()->headerData(section, header->orientation()).toString();
    return header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
}

int ComboTextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.rect = combo->rect();
    // A label is drawn a pixel in from each side of the field, a line edit's text two.
    return combo->style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
               .width() -
           (combo->isEditable() ? 4 : 2);
}
