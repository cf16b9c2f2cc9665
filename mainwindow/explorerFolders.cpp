// The explorer's favourite folders and its search for a text inside the MP3 files below a
// folder, with the results panel.

#include "mainwindow/MRUList.h"
#include "mainwindow/StringHelpers.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/explorer.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/WidgetFit.h"
#include "platform/shell/DropFileTarget.h"
#include "platform/shell/FolderTree.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The caption doubles as a marker: when row 0 shows it, the list holds no favourite. AddFavourite
// then reuses that row and ElTree1DblClick opens nothing, so rows and comparisons must keep using
// this one constant.
const QString EmptyFavourite = "Empty...";
constexpr int ImageRole = Qt::UserRole;
} // namespace

// A row keeps its caption in column 0 and the full path in the hidden column 1, which
// ElTree1DblClick reads back to open the folder. The placeholder row has no path.
QWidget* Texplorerx::BuildFavourites() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    ElTree1 = new QTreeWidget;
    ElTree1->setObjectName("ElTree1");
    ElTree1->setColumnCount(2);
    ElTree1->setHeaderHidden(true);
    ElTree1->hideColumn(1);
    ElTree1->setRootIsDecorated(false);
    auto* empty = new QTreeWidgetItem(ElTree1, {EmptyFavourite});
    empty->setData(0, ImageRole, 0);
    column->addWidget(ElTree1, 1);
    auto* row = new QHBoxLayout;
    KamButton7 = new QPushButton("&Add");
    KamButton7->setObjectName("KamButton7");
    KamButton6 = new QPushButton("Delete");
    KamButton6->setObjectName("KamButton6");
    row->addWidget(KamButton7);
    row->addWidget(KamButton6);
    column->addLayout(row);
    LMDFMDrop1 = new TDropFileTarget(this);
    LMDFMDrop1->setObjectName("LMDFMDrop1");
    LMDFMDrop1->Register(ElTree1);
    LMDFMDrop1->OnDrop = [this] { LMDFMDrop1FMDragDrop(); };
    connect(KamButton7, &QPushButton::clicked, this, &Texplorerx::KamButton7Click);
    connect(KamButton6, &QPushButton::clicked, this, &Texplorerx::KamButton6Click);
    connect(ElTree1, &QTreeWidget::itemDoubleClicked, this, &Texplorerx::ElTree1DblClick);
    return box;
}

// Both the Add button and a drop end here, and both add the folder that TreeFolder() gives. With
// no folder chosen nothing changes. Existing rows are not compared, so the same folder can be
// listed twice.
void Texplorerx::AddFavourite(bool dropped) {
    const QString path = TreeFolder();
    if (path.isEmpty())
        return;
    QString caption = DropRight(ShortName(path), 1);
    QTreeWidgetItem* first = ElTree1->topLevelItem(0);
    QTreeWidgetItem* item;
    // The first favourite overwrites the placeholder instead of joining it. If the placeholder
    // stayed in row 0, ElTree1DblClick would refuse to open the rows after it too.
    if (first && first->text(0) == EmptyFavourite) {
        if (dropped && caption.isEmpty())
            caption = path;
        item = first;
        item->setText(0, caption);
        item->setText(1, path);
    } else {
        item = new QTreeWidgetItem(ElTree1, {caption, path});
    }
    // The placeholder is made only in an empty tree and a new row goes to the end, so in both
    // branches the last row is the one just filled.
    QTreeWidgetItem* last = ElTree1->topLevelItem(ElTree1->topLevelItemCount() - 1);
    last->setData(0, ImageRole, 0);
    last->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
}

void Texplorerx::KamButton7Click() {
    AddFavourite(false);
}

void Texplorerx::LMDFMDrop1FMDragDrop() {
    // The dropped files stand for the folder the tree shows.
    AddFavourite(true);
}

void Texplorerx::KamButton6Click() {
    // With no current row this deletes null, which does nothing. Deleting an item also takes it
    // out of its tree, so the count below is already the new one and the placeholder returns once
    // the last row is gone.
    delete ElTree1->currentItem();
    if (ElTree1->topLevelItemCount() == 0)
        (new QTreeWidgetItem(ElTree1, {EmptyFavourite}))->setData(0, ImageRole, 0);
}

void Texplorerx::ElTree1DblClick() {
    QTreeWidgetItem* first = ElTree1->topLevelItem(0);
    QTreeWidgetItem* chosen = ElTree1->currentItem();
    if (!first || first->text(0) == EmptyFavourite || !chosen)
        return;
    const QString path = chosen->text(1);
    // A favourite is just a remembered path whose folder may have been deleted, renamed or
    // unmounted since, so it is tested before GoTo.
    if (!QFileInfo(path).isDir()) {
        ShowMessage("Error in opening your folder-your session may need to be restarted");
        return;
    }
    GoTo(path);
}

// Besides the page itself this makes the results panel and ties the scanner's callbacks to the
// handlers below. The panel is a window of its own, parented to the explorer so that it is
// destroyed with it, and it is created hidden.
QWidget* Texplorerx::BuildSearch() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    searchfield = new QComboBox;
    searchfield->setObjectName("searchfield");
    searchfield->setEditable(true);
    // Pressing Enter in the field adds nothing to its list; ContextScanner1ProcessDone keeps the
    // history when a search ends.
    searchfield->setInsertPolicy(QComboBox::NoInsert);
    searchfield->setEditText("Song Title-Band");
    column->addWidget(searchfield);
    auto* row = new QHBoxLayout;
    KamButton1 = new QPushButton("Search");
    KamButton1->setObjectName("KamButton1");
    KamButton3 = new QPushButton("Stop");
    KamButton3->setObjectName("KamButton3");
    KamButton3->setEnabled(false);
    AHMSpinEdit1 = new QSpinBox;
    AHMSpinEdit1->setObjectName("AHMSpinEdit1");
    AHMSpinEdit1->setToolTip("Search Buffer Size");
    AHMSpinEdit1->setRange(0, 10000);
    AHMSpinEdit1->setValue(10);
    ExplorerButton1 = new QToolButton;
    ExplorerButton1->setObjectName("ExplorerButton1");
    ExplorerButton1->setText("Results");
    for (QWidget* w : {static_cast<QWidget*>(KamButton1), static_cast<QWidget*>(KamButton3),
                       static_cast<QWidget*>(AHMSpinEdit1), static_cast<QWidget*>(ExplorerButton1)})
        row->addWidget(w);
    column->addLayout(row);

    ExplorerPopup1 = new QFrame(this, Qt::Tool);
    ExplorerPopup1->setObjectName("ExplorerPopup1");
    ExplorerPopup1->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(ExplorerPopup1);
    ElTree2 = new QTreeWidget;
    ElTree2->setObjectName("ElTree2");
    ElTree2->setHeaderLabels({"File", "Folder", "Size", "Path"});
    ElTree2->setRootIsDecorated(false);
    ElTree2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    panel->addWidget(ElTree2, 1);
    auto* buttons = new QHBoxLayout;
    KamButton2 = new QPushButton("&Send Selected");
    KamButton2->setObjectName("KamButton2");
    KamButton8 = new QPushButton("Clear");
    KamButton8->setObjectName("KamButton8");
    buttons->addWidget(KamButton2);
    buttons->addWidget(KamButton8);
    panel->addLayout(buttons);
    auto* status = new QGroupBox("Status");
    auto* statusRow = new QVBoxLayout(status);
    Stausscore1 = new QLabel;
    Stausscore1->setObjectName("Stausscore1");
    statusRow->addWidget(Stausscore1);
    panel->addWidget(status);

    // One hit per file is enough to offer it.
    ContextScanner1.Context.SetFirstEntryOnly(true);
    // Matches the spin box's starting value of 10. That value was set before valueChanged was
    // connected, so AHMSpinEdit1Change has not run and the scanner must be told here.
    ContextScanner1.Context.SetBufferSizeKb(10);
    ContextScanner1.OnContextFound = [this](const QString& file, std::int64_t size, std::int64_t pos) {
        ContextScanner1ContextFound(file, size, pos);
    };
    ContextScanner1.OnProcess = [this](std::int64_t count, std::int64_t, const QString& current, std::int64_t,
                                       std::int64_t) { ContextScanner1Process(count, current); };
    ContextScanner1.OnProcessDone = [this](std::int64_t, std::int64_t) { ContextScanner1ProcessDone(); };

    connect(ExplorerButton1, &QToolButton::clicked, this, [this] {
        // Placed again at each click, so the panel opens by the button even after the explorer has
        // been moved.
        PlaceAtControl(ExplorerPopup1, ExplorerButton1);
        ExplorerPopup1->show();
        ExplorerPopup1->raise();
    });
    connect(KamButton1, &QPushButton::clicked, this, &Texplorerx::KamButton1Click);
    connect(KamButton3, &QPushButton::clicked, this, &Texplorerx::KamButton3Click);
    connect(KamButton2, &QPushButton::clicked, this, &Texplorerx::KamButton2Click);
    connect(KamButton8, &QPushButton::clicked, this, &Texplorerx::KamButton8Click);
    connect(AHMSpinEdit1, &QSpinBox::valueChanged, this, &Texplorerx::AHMSpinEdit1Change);
    return box;
}

// Search and Stop are enabled in opposition. The text field is locked during a search because
// ContextScanner1ProcessDone reads it at the end to store the text that was searched for.
void Texplorerx::SetSearching(bool searching) {
    KamButton1->setEnabled(!searching);
    searchfield->setEnabled(!searching);
    AHMSpinEdit1->setEnabled(!searching);
    KamButton3->setEnabled(searching);
}

// Hits come back through ContextScanner1ContextFound and the end through
// ContextScanner1ProcessDone. ElTree2 is not emptied here, so the hits of successive searches add
// up until KamButton8Click clears them.
void Texplorerx::KamButton1Click() {
    if (ContextScanner1.Busy())
        return;
    const QString folder = TreeFolder();
    // Never the whole machine: a search runs below a chosen folder.
    if (folder.isEmpty() || folder == "/") {
        Stausscore1->setText("Choose a folder to search in first");
        return;
    }
    ContextScanner1.Directory = folder;
    ContextScanner1.Files = "*.mp3";
    ContextScanner1.ScanStrategy = ssSpecifiedDir;
    ContextScanner1.Recursive = true;
    // An exception may come from setting the text, before the controls are locked, or from Start,
    // after it. The handler unlocks them in either case, as a search that failed to start cannot
    // be relied on to report its end.
    try {
        ContextScanner1.Context.SetContextAsString(searchfield->currentText());
        ContextScanner1.Context.SetCaseSensitive(false);
        // Locked before Start, so that an end reported while Start is still running would have the
        // last word on the controls.
        SetSearching(true);
        ContextScanner1.Start();
    } catch (const std::exception& e) {
        SetSearching(false);
        Stausscore1->setText(QString::fromUtf8(e.what()));
    }
}

void Texplorerx::ContextScanner1ContextFound(const QString& file, std::int64_t size, std::int64_t) {
    const QFileInfo info(file);
    // For /music/live/song.mp3 the columns are "song.mp3", "/music/live/", the size and the whole
    // path. KamButton2Click takes the path from column 3, so the column order matters there.
    new QTreeWidgetItem(ElTree2, {info.fileName(), info.path() + "/", QString::number(size), file});
}

void Texplorerx::ContextScanner1Process(std::int64_t count, const QString& current) {
    SetPanel(2, current);
    SetPanel(1, "Scanned-" + QString::number(count));
    Stausscore1->setText(current);
}

void Texplorerx::ContextScanner1ProcessDone() {
    const QString text = searchfield->currentText();
    // Entries are appended, so item 0 is the oldest. Removing before adding caps the list at six:
    // six become five, and a new text makes six again.
    if (searchfield->count() > 5)
        searchfield->removeItem(0);
    // MatchFixedString alone ignores case; with MatchCaseSensitive "Blue" and "blue" are kept as
    // two entries.
    if (searchfield->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        searchfield->addItem(text);
    // Removing or adding an item can change the current entry and with it the edit text, so the
    // text saved at the top is put back.
    searchfield->setEditText(text);
    SetPanel(2, "Selection File Range-");
    SetPanel(1, "Engine-Active");
    Stausscore1->setText("File Search Completed");
    // Done ahead of the message box, so the controls are not left locked while it waits for an
    // answer.
    SetSearching(false);
    // The results of a search that broke off are not all there is: the user is told why.
    if (ContextScanner1.ScanFailed())
        MessageDlg("The file search stopped before its end: " + ContextScanner1.ScanError(), mtError, mbOK);
}

void Texplorerx::KamButton3Click() {
    // Only asks the scanner to stop. The controls change back in ContextScanner1ProcessDone, not
    // here.
    ContextScanner1.Stop();
}

void Texplorerx::KamButton8Click() {
    ElTree2->clear();
}

void Texplorerx::AHMSpinEdit1Change() {
    // The spin box goes down to 0, which is ignored: stepping from 1 to 0 leaves the scanner at 1
    // KB.
    if (AHMSpinEdit1->value() <= 0)
        return;
    try {
        ContextScanner1.Context.SetBufferSizeKb(AHMSpinEdit1->value());
    } catch (const std::exception& e) {
        Stausscore1->setText(QString::fromUtf8(e.what()));
    }
}

// Sends the selected hits to the playlist, remembers the tree's folder in the recent list and
// closes the explorer. With no hits at all it leaves everything open.
void Texplorerx::KamButton2Click() {
    if (ElTree2->topLevelItemCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stopped before the rows are read, since the explorer is about to close and the search has no
    // further use.
    ContextScanner1.Stop();
    QStringList paths;
    for (int i = 0; i < ElTree2->topLevelItemCount(); ++i)
        if (ElTree2->topLevelItem(i)->isSelected())
            paths << ElTree2->topLevelItem(i)->text(3);
    SendToPlaylist(paths);
    if (!TreeFolder().isEmpty())
        LMDMRUList1->Add(TreeFolder());
    ExplorerPopup1->hide();
    // Override cursors are stacked, so this must match the one setOverrideCursor call above.
    QApplication::restoreOverrideCursor();
    close();
}
