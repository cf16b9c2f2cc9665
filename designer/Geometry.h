#pragma once
// Rounding and unit conversion shared by the whole designer: templates count in tenths
// of a millimetre, the screen in pixels at the screen factor (pixels per millimetre).

#include <QRect>

// To the nearest integer, halves to the even neighbour (162.5 gives 162, 163.5 gives 164).
// Values beyond the integer range give its ends; not-a-number gives 0.
int Round(double value);
// A length in tenths of a millimetre as pixels at factor pixels per millimetre.
int TenthsToPixels(double tenths, double factor);
// Left, top, width and height each multiplied by factor and rounded.
QRect ScaleRect(const QRect& rect, double factor);
