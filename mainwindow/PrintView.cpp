/*
 * Shows a local HTML page in a text browser inside a fixed-size dialog and prints the document
 * that browser holds. The constructor builds the widgets and the path helper, and FormCreate then
 * loads the page. Loading and the printed bands both take the address from PageAddress(), so the
 * paper names the page that was loaded. The printer is held by reference and must outlive the
 * dialog.
 */
#include "mainwindow/PrintView.h"

#include "audio/AppPath.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Title.h"
#include "platform/shell/PagePrint.h"

#include <QHBoxLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString PageFile = QStringLiteral("export.htm");
constexpr double MarginInches = 0.75;
} // namespace

TIEPrint::TIEPrint(QPrinter& printer, QWidget* owner) : QDialog(owner), FPrinter(printer) {
    setObjectName("IEPrint");
    setWindowTitle("Digital MP3 Playlist Print Preview-");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* column = new QVBoxLayout(this);
    wb = new QTextBrowser;
    wb->setObjectName("wb");
    // The page keeps the browser's own menu away.
    wb->setContextMenuPolicy(Qt::NoContextMenu);
    wb->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    // A click on a link must not load another page, since printing takes whatever document the
    // browser holds at that moment.
    wb->setOpenLinks(false);
    column->addWidget(wb, 1);
    auto* buttons = new QHBoxLayout;
    FlatButton1 = new QPushButton("&Print Playlist");
    FlatButton1->setObjectName("FlatButton1");
    FlatButton2 = new QPushButton("&Close");
    FlatButton2->setObjectName("FlatButton2");
    buttons->addStretch();
    buttons->addWidget(FlatButton1);
    buttons->addWidget(FlatButton2);
    column->addLayout(buttons);
    AppPath1 = new TAppPath(this);
    AppPath1->setObjectName("AppPath1");
    resize(640, 480);
    setFixedSize(size());
    connect(FlatButton1, &QPushButton::clicked, this, &TIEPrint::FlatButton1Click);
    connect(FlatButton2, &QPushButton::clicked, this, &TIEPrint::FlatButton2Click);
    FormCreate();
}

QString TIEPrint::PageAddress() const {
    // The two parts are joined as they are, so Path() has to end with a separator.
    return QUrl::fromLocalFile(AppPath1->Path() + PageFile).toString();
}

void TIEPrint::FormCreate() {
    wb->setSource(QUrl(PageAddress()));
}

void TIEPrint::FlatButton1Click() {
    if (!ChoosePrinter(FPrinter))
        return;
    // Set after the dialog, so these replace an orientation or margins chosen there. They stay on
    // the owner's printer afterwards.
    FPrinter.setPageOrientation(QPageLayout::Portrait);
    FPrinter.setPageMargins(QMarginsF(MarginInches, MarginInches, MarginInches, MarginInches),
                            QPageLayout::Inch);
    const TPageBands bands{"&w&bPage &p of &P", "&u&b&d", ApplicationTitle(), PageAddress()};
    QString fileFailure;
    if (!PrintPage(*wb->document(), FPrinter, bands, &fileFailure))
        ShowMessage(fileFailure.isEmpty()
                        ? QStringLiteral("The printer could not be started. Nothing was printed.")
                        : fileFailure);
}

void TIEPrint::FlatButton2Click() {
    close();
}
