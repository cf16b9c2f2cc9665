/*
 * Shortens the text afresh at each paint, so it follows the label's present width.
 */
#include "audio/controls/EllipsisLabel.h"

#include <QPainter>

void TEllipsisLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}
