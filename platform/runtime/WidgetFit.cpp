#include "platform/runtime/WidgetFit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

int ComboBoxWidthFor(const QComboBox* combo, const QStringList& texts) {
    const QFontMetrics metrics = combo->fontMetrics();
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, metrics.horizontalAdvance(t));
    // The label is drawn a pixel in from each side of its field; an editable box's line
    // edit keeps its own margins.
    text += combo->isEditable() ? 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 4 : 2;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, metrics.height()), combo)
        .width();
}

void FitComboBox(QComboBox* combo, const QStringList& texts) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumWidth(ComboBoxWidthFor(combo, texts));
}

void PlaceOutOfSight(QWidget* window, std::initializer_list<QWidget*> widgets) {
    int x = 0;
    for (QWidget* w : widgets) {
        w->adjustSize();
        w->move(x, window->height() + 8);
        x += w->width();
    }
}
