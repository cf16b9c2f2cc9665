/*
 * Each function runs one of poppler's tools on the PDF, marks the test as failed but carries on
 * when the tool exits with an error, and turns the tool's output into Qt values. Size and words
 * are parsed from standard output; the image goes through a temporary PNG.
 */
#include "support/PdfFiles.h"

#include "support/Tools.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QSizeF PdfPageSize(const QString& pdf) {
    const TToolResult info = RunTool("pdfinfo", {pdf});
    EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    static const QRegularExpression size(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)");
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(info.Out));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QImage PdfPageImage(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    const QString stem = dir.filePath("page");
    // With -singlefile pdftoppm adds no page number to the name, so the page lands in exactly stem
    // + ".png", which is loaded below before dir removes its folder.
    const TToolResult r = RunTool(
        "pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-png", pdf, stem});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

QList<TPdfWord> PdfWords(const QString& pdf) {
    const TToolResult r = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    static const QRegularExpression word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    constexpr double mmPerPoint = 25.4 / 72;
    QList<TPdfWord> words;
    for (auto it = word.globalMatch(QString::fromUtf8(r.Out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        // pdftotext gives points from the top left corner, so no axis is flipped: an xMin of 72
        // becomes 72 * 25.4 / 72 = 25.4 mm.
        words << TPdfWord{m.captured(5), QRectF(topLeft * mmPerPoint, bottomRight * mmPerPoint)};
    }
    return words;
}
