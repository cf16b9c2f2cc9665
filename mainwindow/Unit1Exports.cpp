// The main window's exports of the playlist: an HTML page opened in the desktop's
// browser, an XML list, a spreadsheet and a document, all through the hidden list
// export1; and the playlist printed from its preview on the one printer of the run.

#include "mainwindow/PrintView.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/shell/Launcher.h"
#include "platform/shell/ListExport.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Copies the caption and time of each playlist item into a hidden two-column list, reads that list
// back as a TExportTable and hands the table to a writer for the chosen format. The list keeps
// state between exports: its header labels are the column captions of the next table, and its rows
// stay until the next fill or clear. So FillExport has to run before ExportTable, and a handler
// that wants particular captions sets them before it writes. Printing takes the same route as the
// HTML export, under another file name, before its preview opens.
const QString TitleCaption = QStringLiteral("MP3 Track Title-");
const QString TimeCaption = QStringLiteral("Time-");
// Two names, so that printing does not overwrite the page handed to the browser.
const QString HTMLFile = QStringLiteral("outputx.htm");
const QString PrintFile = QStringLiteral("export.htm");
} // namespace

void Tmaster::BuildExports() {
    export1 = new QTreeWidget(centralWidget());
    export1->setObjectName("export1");
    export1->setRootIsDecorated(false);
    export1->setColumnCount(2);
    export1->setHeaderLabels({TitleCaption, TimeCaption});
    export1->hide();

    // The items already exist in their menus and are looked up by object name, so a name here has
    // to match the one given where the menu is built. The result is used at once, without a test
    // for null.
    const auto item = [this](QMenu* menu, const char* name) {
        auto* action = menu->findChild<QAction*>(name);
        action->setEnabled(true);
        FNeedItems.push_back(action);
        return action;
    };
    ExportQVLExporttoHTML1 = item(Export2, "ExportQVLExporttoHTML1");
    ExportQVLXML1 = item(Export2, "ExportQVLXML1");
    ExportQVLExcel1 = item(Export2, "ExportQVLExcel1");
    ExportQVLWordDocument2 = item(Export2, "ExportQVLWordDocument2");
    FilePrintPlaylist1 = item(File1, "FilePrintPlaylist1");
    const QList<QAction*> file = File1->actions();
    FilePrinterSetup1 = new QAction("Printer Setup", File1);
    FilePrinterSetup1->setObjectName("FilePrinterSetup1");
    // The setup item goes directly after the print item. When print is the last entry, value()
    // returns null for the index past the end, and insertAction then appends.
    File1->insertAction(file.value(file.indexOf(FilePrintPlaylist1) + 1), FilePrinterSetup1);

    // Beside the bank buttons.
    QBoxLayout* row = nullptr;
    // Looks for the row layout that holds DFWImageButton10. Items of the column that are plain
    // widgets have no layout, so the cast gives null and they are passed over; the search ends at
    // the first match.
    if (auto* column = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        for (int i = 0; i < column->count() && !row; ++i)
            if (auto* r = qobject_cast<QBoxLayout*>(column->itemAt(i)->layout());
                r && r->indexOf(DFWImageButton10) >= 0)
                row = r;
    const auto button = [row](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Inserting before the row's last item keeps that item at the end and the new buttons in
        // the order of the calls: in a row of five items the first button gets index 4, the next
        // one index 5.
        if (row)
            row->insertWidget(row->count() - 1, b);
        return b;
    };
    ImageButton4 = button("ImageButton4", "HTML", "Export Playlist to HTML");
    ImageButton2 = button("ImageButton2", "XML", "Export Playlist to XML");
    ImageButton3 = button("ImageButton3", "Sheet", "Export Playlist to a Spreadsheet");
    ImageButton1 = button("ImageButton1", "Document", "Export Playlist to a Document");

    connect(ExportQVLExporttoHTML1, &QAction::triggered, this, &Tmaster::ExportQVLExporttoHTML1Click);
    connect(ImageButton4, &QPushButton::clicked, this, &Tmaster::ImageButton4Click);
    connect(ExportQVLXML1, &QAction::triggered, this, &Tmaster::ExportQVLXML1Click);
    connect(ImageButton2, &QPushButton::clicked, this, &Tmaster::ImageButton2Click);
    connect(ExportQVLExcel1, &QAction::triggered, this, &Tmaster::ExportQVLExcel1Click);
    connect(ImageButton3, &QPushButton::clicked, this, &Tmaster::ImageButton3Click);
    connect(ExportQVLWordDocument2, &QAction::triggered, this, &Tmaster::ExportQVLWordDocument2Click);
    connect(ImageButton1, &QPushButton::clicked, this, &Tmaster::ImageButton1Click);
    connect(FilePrintPlaylist1, &QAction::triggered, this, &Tmaster::FilePrintPlaylist1Click);
    connect(FilePrinterSetup1, &QAction::triggered, this, &Tmaster::FilePrinterSetup1Click);
}

// The captions stay in the header until they are set again; clear() in FillExport removes the rows
// but not the header.
void Tmaster::SetExportCaptions(const QString& title, const QString& time) {
    export1->setHeaderLabels({title, time});
}

// Returns false for an empty playlist and then leaves the rows of the previous fill in the list,
// so a caller must not write a table after a false result.
bool Tmaster::FillExport() {
    if (FPlaylist.Count() == 0)
        return false;
    // Deletes the rows of the previous export; without this the new ones would be added below
    // them.
    export1->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TPlaylistItem& item : FPlaylist.Items())
        rows << new QTreeWidgetItem(QStringList{item.Caption, item.Cells[pcTime]});
    // The list takes ownership of the row items here, and the next clear() deletes them.
    export1->addTopLevelItems(rows);
    return true;
}

// Reads the list and not the playlist, so it returns what the last FillExport put there. The two
// columns match setColumnCount(2) in BuildExports.
TExportTable Tmaster::ExportTable() const {
    TExportTable table;
    for (int c = 0; c < 2; ++c)
        table.Captions << export1->headerItem()->text(c);
    for (int r = 0; r < export1->topLevelItemCount(); ++r)
        table.Rows << QStringList{export1->topLevelItem(r)->text(0), export1->topLevelItem(r)->text(1)};
    return table;
}

// Passes the writer's result through, so a caller can report a failure and still decide on its
// next step in one expression.
bool Tmaster::ExportWritten(bool written, const QString& fileName) {
    if (!written)
        ShowMessage("Cannot create file " + fileName);
    return written;
}

// Takes a bare file name: the page, its header and its footer all belong to FProgramFolder, which
// has to end with a separator because the names are simply appended.
bool Tmaster::WriteExportPage(const QString& fileName) {
    THTMLExportSettings settings;
    settings.HeaderFile = FProgramFolder + "planetheader.htm";
    settings.FooterFile = FProgramFolder + "brand.htm";
    return ExportWritten(SaveHTML(FProgramFolder + fileName, ExportTable(), settings),
                         FProgramFolder + fileName);
}

void Tmaster::ExportQVLExporttoHTML1Click() {
    // Tested before the captions change, so an empty playlist leaves the list as it was; this is
    // also why FillExport's result need not be looked at below.
    if (FPlaylist.Count() == 0)
        return;
    SetExportCaptions(TitleCaption, TimeCaption);
    FillExport();
    // By its full path: the current folder may be any folder.
    if (WriteExportPage(HTMLFile))
        OpenForUser(FProgramFolder + HTMLFile, FProgramFolder);
}

void Tmaster::ImageButton4Click() {
    ExportQVLExporttoHTML1Click();
}

// Sets no captions of its own, so the table takes those the header has at that moment. An empty
// file name from the dialog means that nothing is written.
void Tmaster::ExportQVLXML1Click() {
    if (!FillExport())
        return;
    const QString file = SaveFileDialog("Save Playlist as XML file-", "XML Files|*.xml", {}, {}, "xml");
    if (!file.isEmpty())
        ExportWritten(SaveXML(file, ExportTable()), file);
}

void Tmaster::ImageButton2Click() {
    ExportQVLXML1Click();
}

void Tmaster::ExportSpreadsheet(const QString& title, const QString& time) {
    if (FPlaylist.Count() == 0)
        return;
    // The dialog comes before the captions and the fill, so a cancelled export leaves the list
    // untouched.
    const QString file =
        SaveFileDialog("Save XLS File- Quarvel Studios", "XLSX Files|*.xlsx", {}, {}, "xlsx");
    if (file.isEmpty())
        return;
    SetExportCaptions(title, time);
    FillExport();
    ExportWritten(SaveXLSX(file, ExportTable()), file);
}

void Tmaster::ExportQVLExcel1Click() {
    ExportSpreadsheet(TitleCaption, TimeCaption);
}

// Differs from the menu item only in its captions: "Track" and "Time" in place of TitleCaption and
// TimeCaption.
void Tmaster::ImageButton3Click() {
    ExportSpreadsheet("Track", "Time");
}

void Tmaster::ExportQVLWordDocument2Click() {
    if (FPlaylist.Count() == 0)
        return;
    SetExportCaptions(TitleCaption, TimeCaption);
    const QString file =
        SaveFileDialog("Save as Office 2000 Document", "OpenDocument Text|*.odt", {}, {}, "odt");
    if (file.isEmpty())
        return;
    // Filled only once a file is chosen, though the captions above are already set by then.
    FillExport();
    ExportWritten(SaveODT(file, ExportTable()), file);
}

void Tmaster::ImageButton1Click() {
    ExportQVLWordDocument2Click();
}

void Tmaster::FilePrintPlaylist1Click() {
    if (!FillExport())
        return;
    if (WriteExportPage(PrintFile))
        WithConnectorOff([this] {
            // The preview lives on the stack of this function, so it is gone before
            // WithConnectorOff turns the connector on again.
            TIEPrint preview(Printer());
            ShowModal(&preview);
        });
    // Empties the list and restores the usual captions whether or not the page could be written.
    export1->clear();
    SetExportCaptions(TitleCaption, TimeCaption);
}

// Works on the same QPrinter object that the preview gets, so what is chosen here holds for later
// prints of this run.
void Tmaster::FilePrinterSetup1Click() {
    ChoosePrinter(Printer());
}

QPrinter& Tmaster::Printer() {
    // Made when first used: looking for the system's printers takes its time.
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The window keeps ownership; callers get a reference and must not delete the printer.
    return *FPrinter;
}
