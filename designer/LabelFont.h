#pragma once
// The font of a text label as the designer keeps it: the face name as given (a label
// made with "Arial" keeps "Arial", whichever face the system draws it with), the size in
// points, the colour and the three styles.

#include <QColor>
#include <QFont>
#include <QString>

struct TLabelFont {
    QString Name = "Arial";
    int Size = 10; // points
    QColor Color = Qt::black;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    // The height in screen pixels, negative as for a font sized in points:
    // -round(Size × logical DPI / 72), so -13 for 10 points at 96 DPI.
    int Height() const;
    // A font of this face and style whose character height is pixels.
    QFont ToFont(int pixels) const;

    bool operator==(const TLabelFont&) const = default;
};
