#pragma once
// The print preview of the playlist: the program folder's "export.htm" shown as a web
// page, printed from there on the printer its owner keeps, with the title and the page
// number above and the page's address and the date below every page.

#include <QDialog>

class QPrinter;
class QPushButton;
class QTextBrowser;
class TAppPath;

class TIEPrint : public QDialog {
    Q_OBJECT
public:
    TIEPrint(QPrinter& printer, QWidget* owner = nullptr);

    QTextBrowser* wb;
    QPushButton* FlatButton1; // "&Print Playlist"
    QPushButton* FlatButton2; // "&Close"
    TAppPath* AppPath1;

    void FormCreate();
    // Asks for the printer and prints the page: portrait, 0.75 inch margins.
    void FlatButton1Click();
    void FlatButton2Click();

    // The page printed: the address of the program folder's "export.htm".
    QString PageAddress() const;

private:
    QPrinter& FPrinter;
};
