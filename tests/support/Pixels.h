#pragma once
// Looking at what a widget drew: its grabbed pixels, the box its ink covers, counts.

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

// The widget as drawn, with its children, in 32-bit RGB.
QImage GrabPixels(QWidget* widget);
// The smallest rectangle holding every pixel of area (the whole image when empty) that is
// not the background colour; empty when there is none.
QRect InkBox(const QImage& image, const QColor& background, QRect area = QRect());
// How many pixels of area (the whole image when empty) have exactly that colour.
int CountPixels(const QImage& image, const QColor& colour, QRect area = QRect());
