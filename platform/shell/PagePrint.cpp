#include "platform/shell/PagePrint.h"

#include "platform/shell/PrintedFile.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {
constexpr double BandPoints = 9;

void DrawBand(QPainter& painter, const QStringList& parts, const QRectF& line) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    if (parts.size() == 1) {
        painter.drawText(line, left, parts[0]);
    } else if (parts.size() == 2) {
        painter.drawText(line, left, parts[0]);
        painter.drawText(line, right, parts[1]);
    } else if (parts.size() >= 3) {
        painter.drawText(line, left, parts[0]);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, parts[1]);
        painter.drawText(line, right, parts[2]);
    }
}

// Where pages end in the document as laid out on one endless page: before a line of a
// paragraph or before a row of a table, so that no line and no row is ever cut (the
// text layout's own page breaks move each cell's lines separately, and a row whose cells
// use fonts of other heights could end up torn across two pages). Each page ends at the
// last such place that fits; only a row taller than a whole page is cut where the page
// ends. Gives the top of every page after the first, and the document's end.
std::vector<double> PageEnds(const QTextDocument& document, double pageHeight) {
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The spans no page may end in: each line outside tables, each table row whole.
    std::vector<std::pair<double, double>> spans;
    std::map<std::pair<const QTextTable*, int>, std::pair<double, double>> rows;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (const QTextTable* table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            const auto [at, added] = rows.try_emplace({table, cell.row()}, box.top(), box.bottom());
            if (!added)
                at->second = {std::min(at->second.first, box.top()),
                              std::max(at->second.second, box.bottom())};
            continue;
        }
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QRectF line = lines->lineAt(i).rect();
            spans.emplace_back(box.top() + line.top(), box.top() + line.bottom());
        }
    }
    for (const auto& [row, span] : rows)
        spans.push_back(span);
    std::sort(spans.begin(), spans.end());
    // Overlapping spans (a cell spanning rows) hold together.
    std::vector<double> starts;
    double reach = 0;
    for (const auto& [top, bottom] : spans) {
        if (starts.empty() || top >= reach)
            starts.push_back(top);
        reach = std::max(reach, bottom);
    }
    const double end = std::max(reach, document.size().height());
    std::vector<double> ends;
    double page = 0;
    while (end - page > 0.5) {
        double next = page + pageHeight;
        if (next < end) {
            const auto after = std::upper_bound(starts.begin(), starts.end(), next);
            if (after != starts.begin() && *std::prev(after) > page + 0.5)
                next = *std::prev(after);
        } else {
            next = end;
        }
        ends.push_back(next);
        page = next;
    }
    if (ends.empty())
        ends.push_back(end);
    return ends;
}
} // namespace

QStringList ExpandBand(const QString& band, const TPageBands& bands, int page, int pages) {
    QStringList parts{QString()};
    for (qsizetype i = 0; i < band.size(); ++i) {
        if (band[i] != '&' || i + 1 == band.size()) {
            parts.last() += band[i];
            continue;
        }
        switch (band[++i].unicode()) {
        case 'w':
            parts.last() += bands.Title;
            break;
        case 'u':
            parts.last() += bands.Address;
            break;
        case 'd':
            parts.last() += QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
            break;
        case 'p':
            parts.last() += QString::number(page);
            break;
        case 'P':
            parts.last() += QString::number(pages);
            break;
        case 'b':
            if (parts.size() < 3)
                parts << QString();
            break;
        default: // "&&" and codes this printer does not know: the character itself
            parts.last() += band[i];
        }
    }
    return parts;
}

bool PrintPage(const QTextDocument& document, QPrinter& printer, const TPageBands& bands,
               QString* fileFailure) {
    TPrintedFile output(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Laid out anew at the printer's resolution, on pages the size of the body.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&printer);
    QFont bandFont(copy->defaultFont().family());
    bandFont.setPointSizeF(BandPoints);
    bandFont = QFont(bandFont, &printer);
    const double line = QFontMetricsF(bandFont, &printer).height();
    const QSizeF paper = printer.pageRect(QPrinter::DevicePixel).size();
    const double top = line * 1.5, height = paper.height() - 2 * top;
    copy->setTextWidth(paper.width());
    const std::vector<double> ends = PageEnds(*copy, height);
    const int pages = int(ends.size());
    painter.setFont(bandFont);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        DrawBand(painter, ExpandBand(bands.Header, bands, page + 1, pages),
                 QRectF(0, 0, paper.width(), line));
        DrawBand(painter, ExpandBand(bands.Footer, bands, page + 1, pages),
                 QRectF(0, paper.height() - line, paper.width(), line));
        painter.save();
        const double start = page == 0 ? 0 : ends[std::size_t(page) - 1];
        const QRectF body(0, start, paper.width(), ends[std::size_t(page)] - start);
        painter.translate(0, top - body.top());
        painter.setClipRect(body);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = body;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    const bool printed = output.End(painter);
    if (fileFailure)
        *fileFailure = output.Failure();
    return printed;
}
