/*
 * Flips, turns and recolours pictures, and applies the adjustable effects. Work on single pixels
 * is done on 32-bit ARGB copies, and the result is converted back to the picture's own format.
 * Negative and GrayScale each hand MapPixels a function from one colour to another. AdjustPicture
 * chains its steps, blur first, then sharpening, then colour, each working on the result of the
 * one before.
 */
#include "designer/PictureEffects.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Rounds first and limits afterwards, so 254.6 becomes 255 and -3.2 becomes 0.
int Clamp(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Applies fn to every pixel's colour, keeping the format and the alpha.
QImage MapPixels(const QImage& picture, const std::function<QRgb(QRgb)>& fn) {
    // With this format every pixel is one QRgb with colours not multiplied by alpha, which the
    // cast of the scan line below relies on.
    QImage work = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < work.height(); ++y) {
        // The non-const scanLine detaches shared pixel data, so the caller's picture stays
        // unchanged even when the conversion had nothing to do.
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x)
            line[x] = (fn(line[x]) & 0x00ffffff) | (line[x] & 0xff000000);
    }
    return work.convertToFormat(picture.format());
}

// A box blur of the given radius, across and then down.
QImage BoxBlur(const QImage& picture, int radius) {
    QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // The result is in ARGB32 here too, so callers that need the picture's own format convert it
    // themselves.
    if (radius <= 0 || source.isNull())
        return source;
    const int w = source.width(), h = source.height();
    const auto pass = [&](const QImage& in, bool across) {
        QImage out = in;
        const int n = across ? w : h, lines = across ? h : w;
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < n; ++i) {
                int sum[4] = {}, count = 0;
                // The window is cut off at the edges: with radius 2, pixel 0 of a long row
                // averages pixels 0 to 2 only. It contains pixel i itself, so count is at least 1.
                for (int k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); ++k) {
                    const QRgb p = across ? in.pixel(k, l) : in.pixel(l, k);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                    ++count;
                }
                const QRgb q = qRgba(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
                if (across)
                    out.setPixel(i, l, q);
                else
                    out.setPixel(l, i, q);
            }
        return out;
    };
    // Two passes give the square average cheaply: radius 1 reads 3 + 3 pixels instead of 9. Each
    // pass reads one image and writes another, because blurred values must not enter the sums of
    // their neighbours.
    return pass(pass(source, true), false);
}

} // namespace

QImage FlipVertical(const QImage& picture) {
    return picture.mirrored(false, true);
}

QImage FlipHorizontal(const QImage& picture) {
    return picture.mirrored(true, false);
}

QImage RotatePicture(const QImage& picture, int degrees) {
    return picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

QImage Negative(const QImage& picture) {
    // qRgb makes the colour opaque, but MapPixels takes only the colour bits and puts the old
    // alpha back.
    return MapPixels(picture, [](QRgb p) { return qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)); });
}

QImage GrayScale(const QImage& picture) {
    return MapPixels(picture, [](QRgb p) {
        const int g = qGray(p);
        return qRgb(g, g, g);
    });
}

QImage AdjustPicture(const QImage& picture, const TPictureAdjustment& a) {
    QImage work = picture;
    if (a.Blur > 0)
        work = BoxBlur(work, a.Blur).convertToFormat(picture.format());
    if (a.Sharpen > 0) {
        // Unsharp masking: the difference to a slightly blurred copy is added again.
        const QImage soft = BoxBlur(work, 1);
        // In ARGB32 setPixel takes a colour; in an indexed format it would take a palette index.
        QImage sharp = work.convertToFormat(QImage::Format_ARGB32);
        const double k = a.Sharpen / 100.0;
        for (int y = 0; y < sharp.height(); ++y)
            for (int x = 0; x < sharp.width(); ++x) {
                // With Sharpen 50, a red of 100 whose blurred value is 90 becomes 100 + 0.5 × 10 =
                // 105. In flat areas the difference is 0 and nothing changes.
                const QRgb p = sharp.pixel(x, y), s = soft.pixel(x, y);
                sharp.setPixel(x, y,
                               qRgba(Clamp(qRed(p) + k * (qRed(p) - qRed(s))),
                                     Clamp(qGreen(p) + k * (qGreen(p) - qGreen(s))),
                                     Clamp(qBlue(p) + k * (qBlue(p) - qBlue(s))), qAlpha(p)));
            }
        work = sharp.convertToFormat(picture.format());
    }
    // Percentages become factors: Contrast 50 gives 1.5, Saturation -100 gives 0, and Brightness
    // 20 gives 51 steps of the 255.
    const double sepia = a.Sepia / 100.0, brightness = a.Brightness * 255 / 100.0,
                 contrast = (100 + a.Contrast) / 100.0, saturation = (100 + a.Saturation) / 100.0;
    if (a.Sepia == 0 && a.Brightness == 0 && a.Contrast == 0 && a.Saturation == 0)
        return work;
    return MapPixels(work, [=](QRgb p) {
        double r = qRed(p), g = qGreen(p), b = qBlue(p);
        if (sepia > 0) {
            // All three tones are computed before r, g and b change, since each needs the original
            // colour. White gives sr = 344.5, hence the limit of 255 below.
            const double sr = 0.393 * r + 0.769 * g + 0.189 * b, sg = 0.349 * r + 0.686 * g + 0.168 * b,
                         sb = 0.272 * r + 0.534 * g + 0.131 * b;
            r += sepia * (std::min(sr, 255.0) - r);
            g += sepia * (std::min(sg, 255.0) - g);
            b += sepia * (std::min(sb, 255.0) - b);
        }
        // Taken after the sepia step, so saturation works on the toned colour.
        const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
        // Values are limited only at the end, so a later step can bring back what an earlier one
        // pushed out of range. With grey 150, saturation 1.5, contrast 1.5 and brightness -51, a
        // channel of 200 goes to 225, 273.5 and 222.5, which is stored as 223; limiting at 255
        // before the brightness would give 204.
        const auto adjust = [&](double c) {
            c = grey + saturation * (c - grey);
            c = 128 + contrast * (c - 128);
            return Clamp(c + brightness);
        };
        return qRgb(adjust(r), adjust(g), adjust(b));
    });
}
