/*
 * Draws a millimetre scale inside a frame, with a thin child widget on top as the position marker.
 * paintEvent works out the visible millimetres afresh from offset, scale, screen factor and
 * length. A new marker position, orientation or size goes through PlaceHairline, which moves the
 * child, while a new offset or scale needs just a repaint.
 */
#include "designer/CDRuler.h"

#include "designer/Geometry.h"
#include "designer/ScreenMetrics.h"

#include <QPainter>

namespace {

class THairline : public QWidget {
public:
    // Mouse events pass through the line to the ruler below it.
    explicit THairline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        // The line has no orientation of its own: PlaceHairline makes it one pixel wide on a
        // horizontal ruler, and that width selects the vertical stroke.
        if (width() == 1)
            painter.drawLine(0, 0, 0, height() - 1);
        else
            painter.drawLine(0, 0, width() - 1, 0);
    }
};

} // namespace

TCDRuler::TCDRuler(QWidget* parent) : QFrame(parent), FHairline(new THairline(this)) {
    QFont small = font();
    small.setPointSize(6);
    setFont(small);
    PlaceHairline();
}

void TCDRuler::SetHairlinePos(int p) {
    FHairlinePos = p;
    PlaceHairline();
}

void TCDRuler::SetOffset(int offset) {
    FOffset = offset;
    update();
}

void TCDRuler::SetScale(double scale) {
    FScale = scale;
    update();
}

void TCDRuler::SetOrientation(TOrientation orientation) {
    FOrientation = orientation;
    // A position along the old axis means nothing on the new one, so the marker goes back to the
    // start.
    FHairlinePos = 0;
    PlaceHairline();
    update();
}

void TCDRuler::PlaceHairline() {
    const QRect client = contentsRect();
    if (FOrientation == TOrientation::Horizontal)
        FHairline->setGeometry(client.left() + FHairlinePos, client.top(), 1, client.height());
    else
        FHairline->setGeometry(client.left(), client.top() + FHairlinePos, client.width(), 1);
}

void TCDRuler::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceHairline();
}

void TCDRuler::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    const int width = client.width(), height = client.height();
    const bool horizontal = FOrientation == TOrientation::Horizontal;
    const int length = horizontal ? width : height;
    const double f = ScreenFactor();
    // The scale is a divisor below, so zero or less leaves the ruler without ticks.
    if (FScale <= 0)
        return;

    QPainter painter(this);
    painter.translate(client.topLeft());
    painter.fillRect(QRect(0, 0, width, height), palette().color(QPalette::Window));
    QFont small = painter.font();
    small.setPointSize(6);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::WindowText));
    const int ascent = painter.fontMetrics().ascent();

    // The end counts the ruler's pixels at the page's zoom, so a zoomed-out and scrolled
    // ruler is ticked to its end.
    const int first = Round(FOffset / FScale / f);
    const int end = Round((length + FOffset) / FScale / f);
    for (int i = first; i < end; ++i) {
        if (i % 2 != 0)
            continue;
        const bool centimetre = i % 10 == 0;
        const int tick = centimetre ? 14 : 7;
        // Positions count from first, so that millimetre sits at pixel 0. With the numbers above,
        // millimetre 12 lies at 4 * 2 * 2 = 16.
        const int p = Round(f * (i - first) * FScale);
        const QString number = QString::number(i / 10);
        if (horizontal) {
            painter.drawLine(p, height - tick, p, height - 1);
            if (centimetre)
                painter.drawText(Round(p + 2), height - 21 + ascent, number);
        } else {
            painter.drawLine(width - tick, p, width - 1, p);
            if (centimetre)
                painter.drawText(width - 21, Round(p + 2) + ascent, number);
        }
    }
}
