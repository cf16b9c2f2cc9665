/*
 * Paints a multi-line caption in quarter turns. paintEvent cuts the caption with Lines, takes the
 * first line's origin from StartPoint and moves on by LineStep, so all three must agree on the
 * angle. Each setter stores its value and asks for a repaint; nothing laid out is kept between
 * paints.
 */
#include "designer/CDLabel.h"

#include "designer/DesignerHost.h"

#include <QFontMetrics>
#include <QPainter>

TCDLabel::TCDLabel(QWidget* parent) : TDesignControl(parent) {
    SetBaseRect(QRect(0, 0, 90, 90));
}

void TCDLabel::SetCaption(const QString& caption) {
    FCaption = caption;
    update();
}

void TCDLabel::SetAngle(int angle) {
    if (angle == FAngle)
        return;
    FAngle = angle;
    update();
}

void TCDLabel::SetTransparent(bool transparent) {
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    update();
}

void TCDLabel::SetFont(const TLabelFont& font) {
    FFont = font;
    update();
}

void TCDLabel::SetColor(const QColor& color) {
    FColor = color;
    update();
}

// Empty lines in the middle survive: "A\r\n\r\nB" gives "A", "" and "B", while "A\r\n" gives just
// "A". An LF without a CR before it does not cut and stays in the piece.
QStringList TCDLabel::Lines(const QString& text) {
    QStringList lines;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r')) {
            lines << piece;
            piece.clear();
            ++i; // the LF after the CR
        } else {
            piece += text[i];
        }
    }
    if (!piece.isEmpty())
        lines << piece;
    return lines;
}

QPointF TCDLabel::StartPoint(int angle, double width, double height) {
    switch (angle) {
    case 90:
        return QPointF(0, height);
    case 180:
        return QPointF(width, height);
    case 270:
        return QPointF(width, 0);
    default:
        return QPointF(0, 0);
    }
}

// Because h is negative, -h points down the unturned page. With h = -13, angle 0 steps (0, 13),
// angle 90 steps (13, 0) to the right and angle 180 steps (0, -13) upwards.
QPointF TCDLabel::LineStep(int angle, int h) {
    switch (angle) {
    case 0:
        return QPointF(0, -h);
    case 90:
        return QPointF(-h, 0);
    case 180:
        return QPointF(0, h);
    case 270:
        return QPointF(h, 0);
    default:
        return QPointF(0, 0);
    }
}

void TCDLabel::Selecting() {
    if (FDesigner)
        FDesigner->ShowLabelFormat(this);
}

void TCDLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!FTransparent)
        painter.fillRect(rect(), FColor);

    // The text is laid out at zoom level 0 and drawn scaled, so the label keeps its
    // font size whatever the zoom.
    const double zoom = Zoom();
    const int h = FFont.Height();
    const QFont font = FFont.ToFont(-h);
    const int ascent = QFontMetrics(font).ascent();
    painter.save();
    painter.scale(zoom, zoom);
    painter.setFont(font);
    painter.setPen(FFont.Color);
    // The painter is already scaled, so the pixel size is divided back: 180 pixels at zoom 2 are
    // 90 layout units.
    QPointF point = StartPoint(FAngle, width() / zoom, height() / zoom);
    const QPointF step = LineStep(FAngle, h);
    for (const QString& line : Lines(FCaption)) {
        // Each line hangs from the point, its top on it, in the frame turned by the angle.
        painter.save();
        painter.translate(point);
        // QPainter turns clockwise for positive angles, hence the minus sign for a
        // counter-clockwise label.
        painter.rotate(-FAngle);
        painter.drawText(QPointF(0, ascent), line);
        painter.restore();
        point += step;
    }
    // Dropping the zoom here keeps the outline one pixel wide at every zoom.
    painter.restore();

    if (FSelected) {
        // The outline inverts what lies under it, each pixel once.
        const int w = width(), hgt = height();
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(QRect(0, 0, w, 1), Qt::black);
        if (hgt > 1)
            painter.fillRect(QRect(0, hgt - 1, w, 1), Qt::black);
        // The side strips leave out the first and last row, since inverting a corner twice would
        // restore it. At height 10 they cover rows 1 to 8.
        if (hgt > 2) {
            painter.fillRect(QRect(0, 1, 1, hgt - 2), Qt::black);
            if (w > 1)
                painter.fillRect(QRect(w - 1, 1, 1, hgt - 2), Qt::black);
        }
    }
}
