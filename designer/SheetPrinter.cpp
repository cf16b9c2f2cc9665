/*
 * Prints the objects of a label document on one page. PrintSheet sets up the printer, derives its
 * pixels per millimetre and calls PrintObject for each object. PrintObject sets the clip, then
 * draws the background, labels and pictures in that order of layers. Places on the screen reach
 * the paper through ScreenToPrinter, while clip shapes go straight from template units through
 * PrinterMapping.
 */
#include "designer/SheetPrinter.h"

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/Geometry.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "platform/runtime/Dialogs.h"
#include "platform/shell/PrintedFile.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>

TPrinterScale PrinterScale(const QPaintDevice& device) {
    // A device that reports 0 mm gives a scale of 0, which PrintSheet refuses. 4800 pixels over
    // 200 mm give 24.
    const auto perMM = [](int pixels, int mm) { return mm > 0 ? double(pixels) / mm : 0.0; };
    return {perMM(device.width(), device.widthMM()), perMM(device.height(), device.heightMM())};
}

TShapeMapping PrinterMapping(int sheetX, int sheetY, TPrinterScale scale) {
    return {scale.X, scale.Y, sheetX, sheetY};
}

QPoint ScreenToPrinter(QPointF point, double factor, int sheetX, int sheetY, TPrinterScale scale) {
    // Rounded once, after both parts are added. For x = 40, factor 4, sheetX = 105 and scale 20
    // this is (10 + 10.5) × 20 = 410.
    return QPoint(Round((point.x() / factor + sheetX / 10.0) * scale.X),
                  Round((point.y() / factor + sheetY / 10.0) * scale.Y));
}

QRect ScreenRectToPrinter(const QRect& rect, double factor, int sheetX, int sheetY, TPrinterScale scale) {
    const QPoint topLeft = ScreenToPrinter(rect.topLeft(), factor, sheetX, sheetY, scale);
    // The far corner is x + width, one past the last pixel, so a rectangle that starts where this
    // one ends maps to the same edge, without gap or overlap.
    const QPoint farCorner = ScreenToPrinter(QPointF(rect.x() + rect.width(), rect.y() + rect.height()),
                                             factor, sheetX, sheetY, scale);
    // QRect's corner constructor counts the bottom right pixel as inside, hence the step back by
    // one.
    return QRect(topLeft, farCorner - QPoint(1, 1));
}

int PrinterFontHeight(int height, double scaleY, double factor) {
    // A height of 16 at factor 4 is 4 mm, which at 20 pixels per millimetre gives 80.
    return Round(height * scaleY / factor);
}

namespace {

// Maps screen places of one object onto the paper.
struct TObjectOnPaper {
    double Factor;
    int SheetX, SheetY;
    TPrinterScale Scale;

    QPoint Point(QPointF p) const { return ScreenToPrinter(p, Factor, SheetX, SheetY, Scale); }
    QRect Rect(const QRect& r) const { return ScreenRectToPrinter(r, Factor, SheetX, SheetY, Scale); }
};

void PrintLabel(QPainter& painter, const TCDLabel& label, const TObjectOnPaper& paper) {
    // The place at zoom level 0, so the zoom on screen does not affect the print.
    const QRect bounds = label.BaseRect();
    const QRect printed = paper.Rect(bounds);
    // Keeps this label's clip, font, pen and background from reaching the next child drawn.
    painter.save();
    if (label.Transparent()) {
        painter.setBackgroundMode(Qt::TransparentMode);
    } else {
        painter.fillRect(printed, label.Color());
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(label.Color());
    }
    const TLabelFont font = label.Font();
    const int h = font.Height();
    painter.setFont(font.ToFont(-PrinterFontHeight(h, paper.Scale.Y, paper.Factor)));
    painter.setPen(font.Color);
    // Must follow setFont, as the metrics are those of the painter's current font, in printer
    // pixels.
    const int ascent = painter.fontMetrics().ascent();
    // Every line is clipped to the label, within the object's shape.
    painter.setClipRect(printed, Qt::IntersectClip);
    // Lines start and advance in screen pixels, exactly as on screen, and each start is
    // converted on its own, so rounding never accumulates.
    QPointF start =
        QPointF(bounds.topLeft()) + TCDLabel::StartPoint(label.Angle(), bounds.width(), bounds.height());
    // Uses the screen height h, not the printed one, because start is still a screen position.
    const QPointF step = TCDLabel::LineStep(label.Angle(), h);
    for (const QString& line : TCDLabel::Lines(label.Caption())) {
        painter.save();
        // Moving before turning makes the line rotate about its own start. QPainter turns
        // clockwise for positive angles, so the negated angle turns counter-clockwise.
        painter.translate(paper.Point(start));
        painter.rotate(-label.Angle());
        // drawText places the baseline; moving down by the ascent puts the top of the text at the
        // start point.
        painter.drawText(QPointF(0, ascent), line);
        painter.restore();
        start += step;
    }
    painter.restore();
}

} // namespace

void PrintObject(QPainter& painter, const TfrmEdit& object, TPrinterScale scale) {
    const TObjectOnPaper paper{object.FScreenFactor, object.FSheetX, object.FSheetY, scale};
    // Each object is cut to its own shape only: one without clip shapes prints whole.
    painter.setClipping(false);
    const QPainterPath shape =
        ShapePath(BuildShape(object.Shapes(), PrinterMapping(object.FSheetX, object.FSheetY, scale)));
    // An empty clip path would cut away the whole object, so it is not set.
    if (!shape.isEmpty())
        painter.setClipPath(shape);

    const QPixmap background = object.CDBackgroundImage->pixmap();
    // isHidden tells whether the background itself was hidden. isVisible would also be false when
    // only the page around it is hidden, and such objects are printed too.
    if (!object.CDBackgroundImage->isHidden() && !background.isNull())
        painter.drawPixmap(paper.Rect(QRect(QPoint(0, 0), object.BaseSize())), background);

    // Children are drawn in list order, so later ones cover earlier ones. Other kinds of children
    // and empty pictures are passed over.
    for (const QObject* child : object.children()) {
        if (const auto* label = qobject_cast<const TCDLabel*>(child))
            PrintLabel(painter, *label, paper);
        else if (const auto* image = qobject_cast<const TCDImage*>(child);
                 image && !image->Picture().isNull())
            painter.drawImage(paper.Rect(image->BaseRect()), image->Picture());
    }
}

bool PrintSheet(TLabelDocument& document, QPrinter& printer) {
    if (!ChoosePrinter(printer))
        return false;
    for (TfrmEdit* object : document.FObjects)
        object->ResetZoom();
    // Set after the dialog, so the template's orientation replaces one chosen there.
    printer.setPageOrientation(document.FPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    // The sheet's origin is the corner of what the printer can print: no margins beyond
    // the ones the printer cannot print into.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Read only now, since orientation and margins change the printable area it is computed from.
    const TPrinterScale scale = PrinterScale(printer);
    if (scale.X <= 0 || scale.Y <= 0) {
        ShowMessage(QStringLiteral("The printer reports no paper size. Nothing was printed."));
        return false;
    }
    // Declared before painter, so painter is destroyed first on every way out.
    TPrintedFile output(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessage(QStringLiteral("The printer could not be started. Nothing was printed."));
        return false;
    }
    // The smaller limit wins: a count of 3 with 2 objects prints 2.
    for (int i = 0; i < document.FObjectCount && i < int(document.FObjects.size()); ++i)
        PrintObject(painter, *document.FObjects[i], scale);
    if (output.End(painter))
        return true;
    // An empty failure text still returns false, but without a message.
    if (!output.Failure().isEmpty())
        ShowMessage(output.Failure());
    return false;
}
