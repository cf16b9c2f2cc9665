#include "platform/shell/PagePrint.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <memory>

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

bool PrintPage(const QTextDocument& document, QPrinter& printer, const TPageBands& bands) {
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
    copy->setPageSize(QSizeF(paper.width(), height));
    const int pages = copy->pageCount();
    painter.setFont(bandFont);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        DrawBand(painter, ExpandBand(bands.Header, bands, page + 1, pages),
                 QRectF(0, 0, paper.width(), line));
        DrawBand(painter, ExpandBand(bands.Footer, bands, page + 1, pages),
                 QRectF(0, paper.height() - line, paper.width(), line));
        painter.save();
        const QRectF body(0, page * height, paper.width(), height);
        painter.translate(0, top - body.top());
        painter.setClipRect(body);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = body;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}
