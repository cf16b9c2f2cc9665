/*
 * Paints the text in two layers, a dim row of 8s for the unlit cells and the bright characters
 * over it. Both use the same fixed-pitch font and right alignment, which is what makes the
 * characters land on the cells.
 */
#include "audio/controls/LEDDisplay.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace {
QFont LedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    font.setPointSize(11);
    return font;
}
} // namespace

TLEDDisplay::TLEDDisplay(int digits, const QString& text, QWidget* parent)
    : QFrame(parent), FDigits(digits), FText(text) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFont(LedFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TLEDDisplay::SetText(const QString& value) {
    if (value == FText)
        return;
    FText = value;
    update();
}

QSize TLEDDisplay::sizeHint() const {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth() + 6;
    return {metrics.horizontalAdvance(QString(FDigits, '8')) + frame, metrics.height() + frame};
}

void TLEDDisplay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect face = contentsRect();
    painter.fillRect(face, QColor(12, 20, 12));
    // The unlit segments of every cell, then the text right-aligned over them.
    painter.setPen(QColor(30, 60, 30));
    painter.drawText(face, Qt::AlignRight | Qt::AlignVCenter, QString(FDigits, '8'));
    painter.setPen(QColor(80, 255, 80));
    // Text that is too long loses its beginning: "1234" on three digits shows "234".
    painter.drawText(face, Qt::AlignRight | Qt::AlignVCenter, FText.right(FDigits));
    // The painter must end here, since QFrame::paintEvent opens its own on the same widget to draw
    // the sunken border.
    painter.end();
    QFrame::paintEvent(event);
}

void TLEDDisplay::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown();
}
