#pragma once
// Looking at printed PDF files through poppler's tools: the page size pdfinfo reports,
// the page rasterised by pdftoppm, and the words pdftotext finds with their boxes.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The first page's size in points, as pdfinfo reports it; empty when it reports none.
QSizeF PdfPageSize(const QString& pdf);
// The first page rasterised at dpi dots per inch (254 gives 10 pixels per millimetre), in
// 32-bit RGB; null when pdftoppm fails.
QImage PdfPageImage(const QString& pdf, int dpi);

struct TPdfWord {
    QString Text;
    QRectF Box; // millimetres from the page's top left corner
};
// The words of the first page with their boxes.
QList<TPdfWord> PdfWords(const QString& pdf);
