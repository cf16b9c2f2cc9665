/*
 * Paints the latest picture stretched over the whole widget, or black before there is one, and
 * maps mouse points back through the same stretch.
 */
#include "platform/dvd/DVDVideoWindow.h"

#include <QPainter>

TDVDVideoWindow::TDVDVideoWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videowindow"));
    // paintEvent covers the full rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TDVDVideoWindow::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

QPoint TDVDVideoWindow::MapToFrame(QPoint p) const {
    const QSize frame = FPicture.isNull() ? QSize(720, 576) : FPicture.size();
    // Keeps the divisor above zero for a widget without size. In a widget 1440 wide showing a
    // 720-wide frame, x = 361 gives 361 * 720 / 1440 = 180, rounded down.
    const int w = std::max(1, width()), h = std::max(1, height());
    return {int(std::int64_t(p.x()) * frame.width() / w), int(std::int64_t(p.y()) * frame.height() / h)};
}

void TDVDVideoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FPicture.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), FPicture);
}
