#pragma once
// Reading exported files back through independent readers: the spreadsheet through
// python's openpyxl, the document through odt2txt.

#include <QString>

// The first worksheet's rows, their cells joined by "|", one row a line.
QString SpreadsheetLines(const QString& xlsx);
// The document's text as odt2txt gives it, in UTF-8.
QString DocumentText(const QString& odt);
