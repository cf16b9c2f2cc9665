/*
 * Draws one line of text at an offset that a 30 ms timer lowers by a pixel each time. SetText,
 * showEvent and hideEvent all end in UpdateTimer, so the timer does not run while the widget is
 * hidden or the text is empty.
 */
#include "audio/controls/ScrollingText.h"

#include <QPainter>

TScrollingText::TScrollingText(QWidget* parent) : QWidget(parent) {
    FTimer.setInterval(30);
    connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TScrollingText::SetText(const QString& value) {
    FText = value;
    FOffset = width();
    UpdateTimer();
    update();
}

QSize TScrollingText::sizeHint() const {
    return {200, fontMetrics().height() + 4};
}

// In a 200-pixel box, a 50-pixel text counts down from 200 to -50, and the next step puts it back
// at 200.
void TScrollingText::Step() {
    // Once the text has left on the left, it comes in again on the right.
    if (--FOffset < -fontMetrics().horizontalAdvance(FText))
        FOffset = width();
    update();
}

void TScrollingText::UpdateTimer() {
    if (isVisible() && !FText.isEmpty())
        FTimer.start();
    else
        FTimer.stop();
}

void TScrollingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawText(QRect(FOffset, 0, fontMetrics().horizontalAdvance(FText) + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, FText);
}

void TScrollingText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateTimer();
}

void TScrollingText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTimer();
}
