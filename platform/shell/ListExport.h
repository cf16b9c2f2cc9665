#pragma once
// Hands a list with two columns to other programs, in place of the office applications a
// list view once drove: an HTML page with the table, XML lines, a spreadsheet (.xlsx) and
// a word-processor document (.odt) holding the table under its header row. Every file is
// written whole or not at all: a writer that fails leaves the old file (or none) and says
// why.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TExportTable {
    QStringList Captions;    // the column captions
    QList<QStringList> Rows; // one text per column
};

// How the HTML table looks and what stands around it.
struct THTMLExportSettings {
    int Border = 0;
    int CellSpacing = 1;
    int WidthPercent = 100;
    QString FontFace = QStringLiteral("Tahoma");
    int FontSize = 1;
    QString HeaderFile; // its HTML goes before the table when the file exists
    QString FooterFile; // and its HTML after it
};

// The page: UTF-8 with its charset declared, the header file's HTML, the table with the
// captions as its first row, the footer file's HTML. Texts are escaped.
QByteArray HTMLPage(const TExportTable& table, const THTMLExportSettings& settings);
// The lines of the XML list, each ending in LF: the declaration, "<MP3List>", per row
// "<Track>", "<Track>" first text "</Track>", "<Time>" second text "</Time>", "</Track>",
// then "</MP3List>". Texts are escaped; the captions are not written.
QByteArray XMLLines(const TExportTable& table);

bool SaveHTML(const QString& path, const TExportTable& table, const THTMLExportSettings& settings,
              QString* error = nullptr);
bool SaveXML(const QString& path, const TExportTable& table, QString* error = nullptr);
// One worksheet: the captions in bold in the first row, then the rows.
bool SaveXLSX(const QString& path, const TExportTable& table, QString* error = nullptr);
// An OpenDocument text with one table: the captions in bold in its first row, then the rows.
bool SaveODT(const QString& path, const TExportTable& table, QString* error = nullptr);
