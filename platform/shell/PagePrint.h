#pragma once
// Prints a page the way a browser's page setup does: the document flows over the pages
// inside the printer's margins, with a header line at the top and a footer line at the
// bottom of every page. Header and footer take the browser's codes: "&w" the page's
// title, "&u" its address, "&d" the date (short form), "&p" the page number, "&P" the
// number of pages, "&&" an ampersand; "&b" splits the line into a left and a right part
// (two of them: left, centre and right).

#include <QString>
#include <QStringList>

class QPrinter;
class QTextDocument;

struct TPageBands {
    QString Header;
    QString Footer;
    QString Title;   // for "&w"
    QString Address; // for "&u"
};

// The line with its codes filled in, split at "&b": one to three parts.
QStringList ExpandBand(const QString& band, const TPageBands& bands, int page, int pages);

// Prints the document (it stays as it is) on the printer with its margins and orientation
// as they are set. False when the printer could not be started, or a file it printed to
// could not be written whole (fileFailure, when given, then says what became of it).
bool PrintPage(const QTextDocument& document, QPrinter& printer, const TPageBands& bands,
               QString* fileFailure = nullptr);
