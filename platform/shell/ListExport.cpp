/*
 * Turns a table of captions and rows into an HTML page, an XML list, a spreadsheet or a text
 * document and saves it. Texts are read through Cell, which fills short rows, and the formats with
 * a grid take their width from ColumnCount. HTMLPage and XMLLines only build bytes, which their
 * Save functions write out; SaveXLSX works on a temporary file because its library wants a file
 * name, and SaveODT builds its document in memory. Failures to save come back as false.
 */
#include "platform/shell/ListExport.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/TextCodec.h"

#include <QBuffer>
#include <QFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

// Text between tags: the characters markup gives a meaning, and none that XML 1.0 forbids
// (control characters in a file name would make the whole file unreadable).
QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            // Of the characters below 0x20 XML 1.0 allows only tab, line feed and carriage return;
            // the others are dropped.
            if (c.unicode() >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
        }
    }
    return out;
}

QString EscapeAttribute(const QString& text) {
    // The quote is replaced last, as EscapeText would escape the ampersand of its entity again.
    return EscapeText(text).replace('"', QLatin1String("&quot;"));
}

QString Cell(const QStringList& row, int column) {
    // Rows may be shorter than the table; the places they lack read as empty.
    return column < row.size() ? row[column] : QString();
}

int ColumnCount(const TExportTable& table) {
    // Two captions with rows of three and one texts give three columns, so no text is cut off.
    qsizetype columns = table.Captions.size();
    for (const QStringList& row : table.Rows)
        columns = std::max(columns, row.size());
    return int(columns);
}

// The HTML of a header or footer file; nothing when there is none.
QString IncludedFile(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A file that cannot be read counts as empty, and the page is made without it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeText(file.readAll());
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

QByteArray HTMLPage(const TExportTable& table, const THTMLExportSettings& settings) {
    const int columns = ColumnCount(table);
    const QString font = QStringLiteral("<font face=\"%1, sans-serif\" size=\"%2\">")
                             .arg(EscapeAttribute(settings.FontFace))
                             .arg(settings.FontSize);
    const auto row = [&](const QStringList& texts, const QString& tag) {
        QString line = QStringLiteral("<tr>");
        // The arguments go in with one call, so a "%1" inside a cell's text stays as it is.
        for (int c = 0; c < columns; ++c)
            line += QStringLiteral("<%1 align=\"left\">%2%3</font></%1>")
                        .arg(tag, font, EscapeText(Cell(texts, c)));
        return line + QStringLiteral("</tr>\n");
    };
    QString page = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                                  "<html>\n<head>\n"
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                                  "</head>\n<body>\n");
    // Goes in unescaped, since the file holds markup of its own.
    page += IncludedFile(settings.HeaderFile);
    // The last % is a literal sign: 90 gives a width of 90%.
    page += QStringLiteral("<table border=\"%1\" cellspacing=\"%2\" width=\"%3%\">\n")
                .arg(settings.Border)
                .arg(settings.CellSpacing)
                .arg(settings.WidthPercent);
    page += row(table.Captions, QStringLiteral("th"));
    for (const QStringList& texts : table.Rows)
        page += row(texts, QStringLiteral("td"));
    page += QStringLiteral("</table>\n");
    page += IncludedFile(settings.FooterFile);
    page += QStringLiteral("</body>\n</html>\n");
    // The encoding has to match the charset named in the page's head.
    return page.toUtf8();
}

QByteArray XMLLines(const TExportTable& table) {
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<MP3List>\n");
    // Only the first two columns are written; captions and further columns have no element.
    for (const QStringList& row : table.Rows) {
        text += QStringLiteral("<Track>\n");
        text += QStringLiteral("<Track>") + EscapeText(Cell(row, 0)) + QStringLiteral("</Track>\n");
        text += QStringLiteral("<Time>") + EscapeText(Cell(row, 1)) + QStringLiteral("</Time>\n");
        text += QStringLiteral("</Track>\n");
    }
    text += QStringLiteral("</MP3List>\n");
    // The declaration names no encoding, which XML readers take as UTF-8.
    return text.toUtf8();
}

bool SaveHTML(const QString& path, const TExportTable& table, const THTMLExportSettings& settings,
              QString* error) {
    return WriteFileAtomically(path, HTMLPage(table, settings), error);
}

bool SaveXML(const QString& path, const TExportTable& table, QString* error) {
    return WriteFileAtomically(path, XMLLines(table), error);
}

bool SaveXLSX(const QString& path, const TExportTable& table, QString* error) {
    // The library writes the file by its name: under a temporary one beside the target.
    TSideFile side(path);
    if (!side.Open()) {
        SetError(error, side.ErrorString());
        return false;
    }
    lxw_workbook* book = workbook_new(QFile::encodeName(side.TempPath()).constData());
    if (!book) {
        SetError(error, QStringLiteral("The spreadsheet could not be started."));
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const int columns = ColumnCount(table);
    // Once this is false put writes nothing more, but the code still runs on to the close.
    bool written = sheet != nullptr;
    const auto put = [&](int row, const QStringList& texts, lxw_format* format) {
        // Texts go in as strings, so "007" keeps its zeros and "=A1" is no formula.
        for (int c = 0; c < columns && written; ++c)
            written = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c),
                                             Cell(texts, c).toUtf8().constData(), format) == LXW_NO_ERROR;
    };
    put(0, table.Captions, bold);
    for (int r = 0; r < table.Rows.size(); ++r)
        put(r + 1, table.Rows[r], nullptr);
    if (written)
        worksheet_set_column(sheet, 0, 0, 48, nullptr);
    // Writes the file and frees the book with its sheet and formats, so it must run after a failed
    // write too, and before Commit.
    const lxw_error closed = workbook_close(book);
    if (!written || closed != LXW_NO_ERROR) {
        SetError(error, closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed))
                                               : QStringLiteral("The spreadsheet could not be written."));
        return false;
    }
    if (!side.Commit()) {
        SetError(error, side.ErrorString());
        return false;
    }
    return true;
}

bool SaveODT(const QString& path, const TExportTable& table, QString* error) {
    QTextDocument document;
    QTextCursor cursor(&document);
    // Qt makes no table without a column, so an empty export still gets one.
    const int columns = std::max(1, ColumnCount(table));
    // The extra row is for the captions.
    QTextTable* grid = cursor.insertTable(int(table.Rows.size()) + 1, columns);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < columns; ++c)
        grid->cellAt(0, c).firstCursorPosition().insertText(Cell(table.Captions, c), bold);
    for (int r = 0; r < table.Rows.size(); ++r)
        for (int c = 0; c < columns; ++c)
            grid->cellAt(r + 1, c).firstCursorPosition().insertText(Cell(table.Rows[r], c));
    // The writer fills memory first, so a failure there leaves the target untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to tell the format by, so it is given here.
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&document)) {
        SetError(error, QStringLiteral("The document could not be written."));
        return false;
    }
    return WriteFileAtomically(path, buffer.data(), error);
}
