/*
 * Converts between stored colour numbers and QColor. Reading accepts scheme colours as well as
 * plain ones, but writing makes plain values only, so a scheme colour that is read and saved again
 * becomes its fixed RGB.
 */
#include "designer/LabelColor.h"

#include <iterator>

namespace {

// The classic scheme's colours by index.
constexpr QRgb SystemColors[] = {
    qRgb(200, 200, 200), qRgb(58, 110, 165),  qRgb(10, 36, 106),   qRgb(128, 128, 128), qRgb(212, 208, 200),
    qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(255, 255, 255),
    qRgb(212, 208, 200), qRgb(212, 208, 200), qRgb(128, 128, 128), qRgb(10, 36, 106),   qRgb(255, 255, 255),
    qRgb(212, 208, 200), qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),       qRgb(212, 208, 200),
    qRgb(255, 255, 255), qRgb(64, 64, 64),    qRgb(212, 208, 200), qRgb(0, 0, 0),       qRgb(255, 255, 225),
    qRgb(181, 181, 181), qRgb(0, 0, 128),     qRgb(166, 202, 240), qRgb(192, 192, 192), qRgb(49, 106, 197),
    qRgb(236, 233, 216),
};

} // namespace

QColor ColorFromValue(qint64 value) {
    // Narrowing keeps the low 32 bits, so a negative decimal works: -2147483643 is 0x80000005,
    // index 5, which gives white.
    const quint32 bits = quint32(value);
    if (bits & 0x80000000u) {
        const quint32 index = bits & 0xFFu;
        // An index past the table's end falls back to entry 5, white.
        return QColor(index < std::size(SystemColors) ? SystemColors[index] : SystemColors[5]);
    }
    if (bits > 0xFFFFFFu) // "none" and "default" of the class library
        return QColor(Qt::white);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

// Red sits in the low byte: pure red gives 255, pure blue 16711680. Alpha is dropped.
qint32 ColorValue(const QColor& color) {
    const QRgb rgb = color.rgb();
    return qint32(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}
