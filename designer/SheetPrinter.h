#pragma once
// Printing a label sheet to scale: every label object lands on the paper where its
// template puts it on the sheet, cut to its shape, with its background picture, text
// labels and pictures. Screen pixels become millimetres through the object's screen
// factor, millimetres become printer pixels through the printer's pixels per millimetre
// of its printable area, whose top left corner is the origin.

#include "designer/LabelShape.h"

#include <QPoint>
#include <QRect>

class QPaintDevice;
class QPainter;
class QPrinter;
class TLabelDocument;
class TfrmEdit;

// Device pixels per millimetre across and down.
struct TPrinterScale {
    double X = 0;
    double Y = 0;
};

// The printable area's pixels over its whole millimetres; 0 in a direction with no millimetre.
TPrinterScale PrinterScale(const QPaintDevice& device);
// How an object's template numbers (tenths of a millimetre) map onto the paper.
TShapeMapping PrinterMapping(int sheetX, int sheetY, TPrinterScale scale);

// A screen point (x, y) of an object with factor f at sheet position (sheetX, sheetY),
// in printer pixels: (round((x / f + sheetX / 10) × scale.X), likewise down).
QPoint ScreenToPrinter(QPointF point, double factor, int sheetX, int sheetY, TPrinterScale scale);
// A screen rectangle of such an object on paper (its far edges mapped as points).
QRect ScreenRectToPrinter(const QRect& rect, double factor, int sheetX, int sheetY, TPrinterScale scale);
// The pixel height on paper of a font h pixels high on the screen: round(h × scaleY / f).
int PrinterFontHeight(int height, double scaleY, double factor);

// Prints one object on the open page: clipped to its shape alone (an object without clip
// shapes prints unclipped), its background when shown, then its text labels and pictures
// back to front, all at zoom level 0.
void PrintObject(QPainter& painter, const TfrmEdit& object, TPrinterScale scale);

// The designer's Print: asks for the printer through the print dialog, then prints every
// object of the document (hidden pages included) on one page, in the template's
// orientation and from the printable area's corner. A cancelled dialog changes nothing;
// otherwise every object is left at zoom level 0. False when nothing was printed (a
// failure is shown to the user).
bool PrintSheet(TLabelDocument& document, QPrinter& printer);
