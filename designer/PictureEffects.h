#pragma once
// What the designer does to a picture on a label: flips, quarter turns, negative and
// grey scale, and the adjustable effects (blur, sharpen, sepia) and colour adjustments
// (brightness, contrast, saturation). Each returns a new picture of the same format;
// transparency is kept.

#include <QImage>

QImage FlipVertical(const QImage& picture);
QImage FlipHorizontal(const QImage& picture);
// A quarter turn, clockwise for +90 and counter-clockwise for -90, smoothed (exact for
// quarter turns: turning back gives the picture again).
QImage RotatePicture(const QImage& picture, int degrees);
QImage Negative(const QImage& picture);
// Red, green and blue all become the pixel's grey.
QImage GrayScale(const QImage& picture);

// Amounts of the adjustable effects; zero leaves the picture as it is.
struct TPictureAdjustment {
    int Blur = 0;       // 0..10: radius in pixels
    int Sharpen = 0;    // 0..100: percent of the detail added again
    int Sepia = 0;      // 0..100: percent of the sepia tone
    int Brightness = 0; // -100..100: percent of full scale added
    int Contrast = 0;   // -100..100: percent of stretch around the middle grey
    int Saturation = 0; // -100..100: percent towards grey (negative) or away from it
    bool operator==(const TPictureAdjustment&) const = default;
};

QImage AdjustPicture(const QImage& picture, const TPictureAdjustment& adjustment);
