/*
 * A widget's grab is brought to one pixel format, and both scans then walk the same clipped area
 * and compare whole pixel values exactly, without tolerance.
 */
#include "support/Pixels.h"

#include <QWidget>

QImage GrabPixels(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {
// An area wholly outside the image gives an empty rectangle, over which the scans' loops do not
// run at all.
QRect Within(const QImage& image, const QRect& area) {
    return area.isEmpty() ? image.rect() : area.intersected(image.rect());
}
} // namespace

// The box grows by one-pixel rectangles: ink at (2, 3) and (5, 4) gives a box at (2, 3), 4 wide
// and 2 high.
QRect InkBox(const QImage& image, const QColor& background, QRect area) {
    QRect box;
    const QRect within = Within(image, area);
    const QRgb bg = background.rgb();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixel(x, y) != bg)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountPixels(const QImage& image, const QColor& colour, QRect area) {
    int count = 0;
    const QRect within = Within(image, area);
    const QRgb wanted = colour.rgb();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += image.pixel(x, y) == wanted;
    return count;
}
