/*
 * Draws an unfilled outline along the widget's edges and lets mouse events through to what lies
 * beneath.
 */
#include "designer/GuideShape.h"

#include <QPainter>

TGuideShape::TGuideShape(bool ellipse, QWidget* parent) : TZoomableWidget(parent), FEllipse(ellipse) {
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGuideShape::paintEvent(QPaintEvent*) {
    if (width() < 1 || height() < 1)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // The pen also paints at x + width, so the full size would lose the right and bottom lines.
    const QRect outline(0, 0, width() - 1, height() - 1);
    if (FEllipse)
        painter.drawEllipse(outline);
    else
        painter.drawRect(outline);
}
