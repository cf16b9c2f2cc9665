// The explorer window: its components, browsing, the header of the selected file, sending
// files to the playlist, views and options, recent and shared folders, help.

#include "mainwindow/explorer.h"

#include "audio/chain/MMUtils.h"
#include "audio/mpeg/MMMPEG.h"
#include "mainwindow/MRUList.h"
#include "mainwindow/SettingsPanel.h"
#include "mainwindow/SharedFolders.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Dialogs.h"
#include "platform/shell/FolderTree.h"
#include "platform/shell/Launcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Texplorerx* explorerx = nullptr;

const QString Texplorerx::HelpPage = "http://www.quarvel.example/twhelp/";

namespace {
const QString Caption = "MP3 Tarnwick Burn 3.4 - ZQ MP3 Explorer";

// Whether the path's extension is exactly ".mp3" (small letters).
bool ExactMp3(const QString& path) {
    // Cutting off the folders first keeps a dot in a folder name from counting: "/x.mp3/readme"
    // leaves "readme", which has no dot, so the answer is false. "/a/Song.MP3" gives ".MP3" and
    // fails too, as the comparison respects case.
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 && name.mid(dot) == QLatin1String(".mp3");
}

QLabel* Named(QLabel* label, const char* name) {
    label->setObjectName(name);
    return label;
}
} // namespace

// The order of the three calls matters: FormCreate fills the gauges and the tree made by
// BuildWindow and the shared folder items made by BuildMenus.
Texplorerx::Texplorerx(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), mp3x(new TMMMPEGFile(this)) {
    explorerx = this;
    setObjectName("explorerx");
    setWindowTitle(Caption);
    mp3x->setObjectName("mp3x");
    BuildWindow();
    BuildMenus();
    FormCreate();
}

// The pointer is cleared only if it still refers to this window, so a later explorer's entry isn't
// lost.
Texplorerx::~Texplorerx() {
    if (explorerx == this)
        explorerx = nullptr;
}

// Most widgets are created without a parent; the splitter and the layouts give them one, and
// setCentralWidget hands the whole body to the window. The callbacks are set last, when the
// widgets they use exist.
void Texplorerx::BuildWindow() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* split = new QSplitter;
    PTShellTree1 = new TFolderTree;
    PTShellTree1->setObjectName("PTShellTree1");
    PTShellTree1->SetActive(true);
    PTShellList1 = new TShellList("*.mp3");
    PTShellList1->setObjectName("PTShellList1");
    split->addWidget(PTShellTree1);
    split->addWidget(PTShellList1);
    // Index 1 is the file list: it has a stretch factor of 2 and so takes most of the extra width
    // when the window grows.
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(BuildHeader());
    middle->addWidget(BuildFavourites());
    middle->addWidget(BuildSearch());
    column->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    Label12 = Named(new QLabel("Selected-"), "Label12");
    buttons->addWidget(Label12);
    // The order of hints and pictures is that of the view styles, because a button's index is cast
    // straight to TShellViewStyle in SpeedButtonClick. The items in BuildMenus follow the same
    // order, so all of these lists have to change together.
    const char* hints[] = {"Show Large Icons", "Show Small Icons", "Show List", "Show Report"};
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileDialogContentsView,
                                               QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogListView,
                                               QStyle::SP_FileDialogDetailedView};
    for (int i = 0; i < 4; ++i) {
        SpeedButton[i] = new QToolButton;
        SpeedButton[i]->setObjectName(QString("SpeedButton%1").arg(i + 1));
        SpeedButton[i]->setToolTip(hints[i]);
        SpeedButton[i]->setIcon(style()->standardIcon(pictures[i]));
        SpeedButton[i]->setCheckable(true);
        // Auto-exclusive buttons with the same parent act as a group: checking one unchecks the
        // other three. That is why SpeedButtonClick only needs to check one.
        SpeedButton[i]->setAutoExclusive(true);
        connect(SpeedButton[i], &QToolButton::clicked, this, [this, i] { SpeedButtonClick(i); });
        buttons->addWidget(SpeedButton[i]);
    }
    SpeedButton[vsReport]->setChecked(true);
    buttons->addStretch();
    KamButton4 = new QPushButton("Load >");
    KamButton4->setObjectName("KamButton4");
    // Stays disabled until PTShellList1SelectItem reports a first selected file.
    KamButton4->setEnabled(false);
    KamButton5 = new QPushButton("Cancel");
    KamButton5->setObjectName("KamButton5");
    buttons->addWidget(KamButton4);
    buttons->addWidget(KamButton5);
    column->addLayout(buttons);
    // Hidden and in no layout, so it gets its parent here directly. It only stores a folder path,
    // written by a double click in the tree.
    Edit1 = new QLineEdit(body);
    Edit1->setObjectName("Edit1");
    Edit1->hide();
    setCentralWidget(body);

    const char* panels[] = {"Engine-Active", "", "Quarvel Development-"};
    const int widths[] = {108, 300, 297};
    statusBar()->setObjectName("ElStatusBar1");
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(panels[i]);
        StatusPanel[i]->setObjectName(QString("ElStatusBar1Panel%1").arg(i + 1));
        StatusPanel[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanel[i]);
    }

    // With AutoFill off, moving through the tree leaves the list on its old folder, so the two can
    // show different folders. GoTo sets the list itself for that reason.
    PTShellTree1->OnChange = [this](const QModelIndex& node) {
        if (PTShellList1->AutoFill && node.isValid())
            PTShellList1->SetFolder(PTShellTree1->NodePath(node));
    };
    connect(PTShellTree1, &QTreeView::doubleClicked, this, &Texplorerx::PTShellTree1DblClick);
    PTShellList1->OnSelectItem = [this](const QString& path, bool selected) {
        PTShellList1SelectItem(path, selected);
    };
    PTShellList1->OnDblClickOpen = [this](bool& handled) { PTShellList1DblClickOpen(handled); };
    PTShellList1->OnFillComplete = [this] { PTShellList1FillComplete(); };
    PTShellList1->OnDataStateChange = [this] { PTShellList1DataStateChange(); };
    connect(KamButton4, &QPushButton::clicked, this, &Texplorerx::KamButton4Click);
    connect(KamButton5, &QPushButton::clicked, this, &Texplorerx::KamButton5Click);
}

QWidget* Texplorerx::BuildHeader() {
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    Filenamex = Named(new QLabel("Filename:"), "Filenamex");
    esttime = Named(new QLabel("EST- 0:00:00"), "esttime");
    grid->addWidget(Filenamex, 0, 0, 1, 2);
    grid->addWidget(esttime, 1, 0, 1, 2);
    // The addresses of the members let one loop create the labels and store them. The three arrays
    // run in parallel, and rows 0 and 1 are already taken: index 3 stores Label18 and puts it
    // beside "FrameSize:-" in row 5.
    QLabel** values[] = {&Label6, &Label7, &Label8, &Label18, &Label10};
    const char* names[] = {"Label6", "Label7", "Label8", "Label18", "Label10"};
    const char* captions[] = {"File BitRate:-", "Time:-", "Sample Rate:-", "FrameSize:-", "Layer:-"};
    for (int i = 0; i < 5; ++i) {
        *values[i] = Named(new QLabel, names[i]);
        grid->addWidget(new QLabel(captions[i]), i + 2, 0);
        grid->addWidget(*values[i], i + 2, 1);
    }
    auto* cd = new QGroupBox("Brennick Digital XHarddrive");
    auto* gauges = new QGridLayout(cd);
    gauges->addWidget(new QLabel("Global CDR"), 0, 0, 1, 2);
    Gauge1 = new QProgressBar;
    Gauge1->setObjectName("Gauge1");
    // This maximum, like the one of Gauge2, is also the limit to which CopyGauges cuts the main
    // window's value.
    Gauge1->setRange(0, 4380000);
    Gauge2 = new QProgressBar;
    Gauge2->setObjectName("Gauge2");
    Gauge2->setRange(0, 4740000);
    for (QProgressBar* g : {Gauge1, Gauge2}) {
        g->setValue(0);
        g->setTextVisible(false);
    }
    gauges->addWidget(new QLabel("74"), 1, 0);
    gauges->addWidget(Gauge1, 1, 1);
    gauges->addWidget(new QLabel("80"), 2, 0);
    gauges->addWidget(Gauge2, 2, 1);
    grid->addWidget(cd, 7, 0, 1, 2);
    return box;
}

void Texplorerx::BuildMenus() {
    // The menu owns each action it adds, so the returned pointers are only for wiring and later
    // access and need no delete.
    auto add = [](QMenu* menu, const char* name, const QString& text, bool checkable = false) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("File1");
    DynamicRefresh1 = add(file, "DynamicRefresh1", "Dynamic Refresh", true);
    Showhidden1 = add(file, "Showhidden1", "Showhidden", true);
    VirtualFolders1 = add(file, "VirtualFolders1", "Virtual Folders", true);
    AutoFill1 = add(file, "AutoFill1", "Auto Fill", true);
    file->addSeparator();
    SendFiles1 = add(file, "SendFiles1", "&Send Files");
    EndSession1 = add(file, "EndSession1", "&End Session");
    // The recent folders, kept with the main window's settings, end the menu.
    LMDMRUList1 = master ? master->ExplorerFolders : new TMRUList(this, 7);
    // Attached after the fixed items have been added, which keeps the recent folders below them.
    LMDMRUList1->Attach(file, nullptr);
    LMDMRUList1->OnClick = [this](const QString& value, bool& remove) { LMDMRUList1Click(value, remove); };

    QMenu* view = menuBar()->addMenu("View");
    view->setObjectName("View1");
    const char* viewNames[] = {"Icon1", "SmallIcon1", "List1", "Report1"};
    const char* viewTexts[] = {"Icon", "Small Icon", "List", "Report"};
    for (int i = 0; i < 4; ++i) {
        // These actions belong to no action group, so Qt would let several be checked at once.
        // SpeedButtonClick keeps exactly one checked.
        ViewItem[i] = add(view, viewNames[i], viewTexts[i], true);
        connect(ViewItem[i], &QAction::triggered, this, [this, i] { ViewItemClick(i); });
    }
    ViewItem[vsReport]->setChecked(true);

    QMenu* napster = menuBar()->addMenu("Napster");
    napster->setObjectName("Napster1");
    add(napster, "SharedFolders1", "Shared Folders")->setEnabled(false);
    for (int i = 0; i < 4; ++i) {
        // The temporary byte array behind constData() lives until the end of this statement, long
        // enough for add to copy the name.
        NapsterEmpty[i] = add(napster, QString("NapsterEmpty%1").arg(i + 1).toLatin1().constData(), ">Empty");
        // Only FormCreate enables these items, one for each shared folder found. An item left
        // disabled can't be triggered, so NapsterEmptyClick never meets one without a path.
        NapsterEmpty[i]->setEnabled(false);
        connect(NapsterEmpty[i], &QAction::triggered, this, [this, i] { NapsterEmptyClick(i); });
    }
    for (auto [name, text] : {std::pair{"DVD1", "D&VD"}, std::pair{"HandHeld1", "Han&dHeld"}}) {
        QMenu* idle = menuBar()->addMenu(text);
        idle->setObjectName(name);
        idle->setEnabled(false);
    }
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    AboutOnlineSupport1 = add(help, "AboutOnlineSupport1", "Online Support");
    AboutAbout1 = add(help, "AboutAbout1", "About");

    connect(DynamicRefresh1, &QAction::triggered, this, &Texplorerx::DynamicRefresh1Click);
    connect(Showhidden1, &QAction::triggered, this, &Texplorerx::Showhidden1Click);
    connect(VirtualFolders1, &QAction::triggered, this, &Texplorerx::VirtualFolders1Click);
    connect(AutoFill1, &QAction::triggered, this, &Texplorerx::AutoFill1Click);
    // The menu items share the handlers of the Load and Cancel buttons, so both ways in behave
    // alike.
    connect(SendFiles1, &QAction::triggered, this, &Texplorerx::KamButton4Click);
    connect(EndSession1, &QAction::triggered, this, &Texplorerx::KamButton5Click);
    connect(AboutOnlineSupport1, &QAction::triggered, this, &Texplorerx::AboutOnlineSupport1Click);
    connect(AboutAbout1, &QAction::triggered, this, &Texplorerx::AboutAbout1Click);
}

void Texplorerx::FormCreate() {
    const QStringList shared = NapsterSharedFolders();
    // At most four folders are shown; further ones are left out, and with fewer the remaining
    // items stay ">Empty" and disabled.
    for (int i = 0; i < 4 && i < shared.size(); ++i) {
        // A single '&' in an action's text marks a shortcut letter, so it is doubled to show as
        // itself: "R&B" becomes "R&&B". The item's data keeps the unchanged path, which is what
        // NapsterEmptyClick opens.
        NapsterEmpty[i]->setText(QString(shared[i]).replace('&', "&&"));
        NapsterEmpty[i]->setData(shared[i]);
        NapsterEmpty[i]->setEnabled(true);
    }
    CopyGauges();
    if (QFileInfo(Edit1->text()).isDir())
        GoTo(Edit1->text());
    // The settings panel's start folder.
    if (master && master->dxInspector1) {
        // Comes after the folder from Edit1, so a valid start folder in the settings wins over it.
        // A folder that no longer exists is passed over.
        const QString start = master->dxInspector1->Text("propexplorerfolder");
        if (!start.isEmpty() && QFileInfo(start).isDir())
            GoTo(start);
    }
}

void Texplorerx::CopyGauges() {
    if (!master)
        return;
    // QProgressBar ignores a value above its maximum and would keep showing the old one, hence the
    // std::min. If both main gauges stood at 4500000, Gauge1 would be set to 4380000, its full
    // length, and Gauge2 to 4500000 unchanged.
    Gauge1->setValue(std::min(master->Gauge1->value(), Gauge1->maximum()));
    Gauge2->setValue(std::min(master->Gauge2->value(), Gauge2->maximum()));
}

void Texplorerx::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

// Runs at each showing, not just the first, because the playlist may have grown while the window
// was hidden. The checked menu item decides the view style, whereas the option check marks go the
// other way and are read back from the tree and the list.
void Texplorerx::FormShow() {
    for (int i = 0; i < 4; ++i)
        if (ViewItem[i]->isChecked())
            PTShellList1->SetViewStyle(TShellViewStyle(i));
    CopyGauges();
    AutoFill1->setChecked(PTShellList1->AutoFill);
    Showhidden1->setChecked(PTShellTree1->ShowHidden());
    DynamicRefresh1->setChecked(PTShellTree1->DynamicRefresh());
}

void Texplorerx::closeEvent(QCloseEvent* event) {
    // Done before the base class handles the event, so the search is stopped and the timer started
    // ahead of Qt's own closing work.
    FormClose();
    QMainWindow::closeEvent(event);
}

// Reached through closeEvent however the window is closed. A running search is stopped so that it
// doesn't go on behind a hidden window, and the main window's Timer7 is started.
void Texplorerx::FormClose() {
    if (ContextScanner1.Busy())
        ContextScanner1.Stop();
    if (master)
        master->Timer7->start();
}

// When the tree has no current node with a path, the list's folder is returned instead. The result
// is empty only if the list has none either.
QString Texplorerx::TreeFolder() const {
    const QString tree = PTShellTree1->NodePath(PTShellTree1->currentIndex());
    return tree.isEmpty() ? PTShellList1->Folder() : tree;
}

void Texplorerx::GoTo(const QString& folder) {
    PTShellTree1->SelectPath(folder);
    // Needed even though selecting in the tree can fill the list, since the tree's callback does
    // so only while AutoFill is on.
    PTShellList1->SetFolder(folder);
}

void Texplorerx::SetPanel(int panel, const QString& text) {
    // Panels count from 1 and the array from 0: panel 2 is StatusPanel[1]. Any number outside 1 to
    // 3 would reach past the array.
    StatusPanel[panel - 1]->setText(text);
}

// Called for each item that becomes selected or unselected. Deselections return at once, which
// also means that the SetSelected calls at the end don't set off this work again.
void Texplorerx::PTShellList1SelectItem(const QString& path, bool selected) {
    if (!selected)
        return;
    const QStringList chosen = PTShellList1->SelectedPaths();
    const QString count = QString::number(chosen.size());
    SetPanel(2, "Selection File Range-" + count);
    KamButton4->setEnabled(true);
    // The header belongs to the first file of the selection, not to the one just clicked: if a
    // file further down is added, the labels go on describing the first.
    if (!chosen.isEmpty() && ExactMp3(chosen.first())) {
        try {
            Filenamex->setText("MP3 File-" + QFileInfo(chosen.first()).fileName());
            // The file has to be set before anything is read: bit rate and frame size come from
            // info, while time, sample rate and layer come from mp3x itself.
            mp3x->SetFileName(chosen.first());
            TMpegFileInfo info{};
            mp3x->GetFileInfo(info);
            esttime->setText("EST-" + TimeText(mp3x->Time()));
            Label7->setText(TimeText(mp3x->Time()));
            Label6->setText(QString::number(info.BitRate));
            Label18->setText(QString::number(info.FrameSize));
            Label8->setText(QString::number(mp3x->SampleRate()));
            Label10->setText(QString::number(mp3x->Layer()));
        } catch (const std::exception&) {
            // A file that is no MPEG audio shows no header.
        }
    }
    Label12->setText("Selected-" + count);
    // Beyond 70 files, the newly selected one and then the first of those remaining are
    // deselected. From 71 files this leaves 69. From 80 it leaves 78, which is still above 72, so
    // the label is rewritten as "Selected-78".
    if (chosen.size() > 70) {
        PTShellList1->SetSelected(path, false);
        PTShellList1->SetSelected(PTShellList1->SelectedPaths().value(0), false);
        if (PTShellList1->SelectedCount() > 72)
            Label12->setText("Selected-" + QString::number(PTShellList1->SelectedCount()));
    }
}

// Needs a main window, as master is used unchecked. ListBox2 is the hand-over list: it is emptied
// first so that paths from an earlier transfer aren't added a second time.
void Texplorerx::SendToPlaylist(const QStringList& paths) {
    master->ListBox2->clear();
    master->ListBox2->addItems(paths);
    master->AddListedFiles();
}

bool Texplorerx::SendSelectedFiles() {
    try {
        // Files with other extensions are dropped silently: from a.mp3, b.MP3 and c.mp3 only the
        // first and the last are sent. A list left empty by this is no error and still counts as
        // sent.
        QStringList paths;
        for (const QString& path : PTShellList1->SelectedPaths())
            if (ExactMp3(path))
                paths << path;
        SendToPlaylist(paths);
        return true;
    } catch (const std::exception&) {
        // The main window adds nothing.
        master->ListBox2->clear();
        return false;
    }
}

// SendSelectedFiles turns standard exceptions into false, so after a failed transfer the wait
// cursor is still taken off again. Override cursors stack in Qt, and each one set needs its own
// restore.
void Texplorerx::KamButton4Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool sent = SendSelectedFiles();
    if (sent) {
        // Only a successful transfer clears the selection, records the folder among the recent
        // ones and closes the window. After an error the selection stays, ready for another try.
        PTShellList1->ClearSelection();
        if (!TreeFolder().isEmpty())
            LMDMRUList1->Add(TreeFolder());
    }
    QApplication::restoreOverrideCursor();
    if (sent)
        close();
}

void Texplorerx::PTShellList1DblClickOpen(bool& handled) {
    // Set before anything is checked, so the list is told the same whether files are sent or not.
    // Unlike the Load button, a double click needs a selection to close the window and adds no
    // recent folder.
    handled = true;
    if (PTShellList1->SelectedCount() > 0 && SendSelectedFiles())
        close();
}

void Texplorerx::PTShellList1FillComplete() {
    // Gives the first column 320 once a folder has been filled in; PTShellList1DataStateChange
    // sets the same column to 100.
    PTShellList1->SetColumnWidth(0, 320);
    PTShellList1->SetColumnWidth(1, 75);
}

void Texplorerx::PTShellList1DataStateChange() {
    PTShellList1->SetColumnWidth(0, 100);
}

void Texplorerx::PTShellTree1DblClick() {
    Edit1->setText(TreeFolder());
}

void Texplorerx::KamButton5Click() {
    // The search ends before the window starts to close. FormClose, reached through close(), makes
    // the same check for the other ways of closing.
    if (ContextScanner1.Busy())
        ContextScanner1.Stop();
    close();
}

void Texplorerx::SpeedButtonClick(int view) {
    PTShellList1->SetViewStyle(TShellViewStyle(view));
    // A click on the button has already checked it, but a call from ViewItemClick has not.
    // setChecked emits neither clicked nor triggered, so setting the buttons and menu items here
    // doesn't call the handlers again.
    SpeedButton[view]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        ViewItem[i]->setChecked(i == view);
}

// Choosing the current view a second time falls back to the report: if List is on and is clicked,
// it arrives unchecked and vsReport is applied. Clicking Report while it is on would clear its
// mark, and SpeedButtonClick sets it again.
void Texplorerx::ViewItemClick(int view) {
    // The item has already flipped its check mark: unchecked now means it was checked.
    if (view == vsReport || !ViewItem[view]->isChecked())
        SpeedButtonClick(vsReport);
    else
        SpeedButtonClick(view);
}

void Texplorerx::AutoFill1Click() {
    // Nothing is refilled at this moment; the flag is next looked at when the tree's folder
    // changes.
    PTShellList1->AutoFill = AutoFill1->isChecked();
}

// Tree and list are switched together. FormShow reads the state back from the tree alone, so the
// check mark speaks for both only while they agree.
void Texplorerx::DynamicRefresh1Click() {
    PTShellTree1->SetDynamicRefresh(DynamicRefresh1->isChecked());
    PTShellList1->SetDynamicRefresh(DynamicRefresh1->isChecked());
}

void Texplorerx::Showhidden1Click() {
    // The same pairing as for the dynamic refresh: FormShow asks only the tree whether hidden
    // files are shown.
    PTShellTree1->SetShowHidden(Showhidden1->isChecked());
    PTShellList1->SetShowHidden(Showhidden1->isChecked());
}

void Texplorerx::VirtualFolders1Click() {
    // Only other systems have virtual shell folders: the item keeps its check mark alone.
}

// The second parameter is left unnamed and untouched, so this handler never asks for the chosen
// entry to be removed.
void Texplorerx::LMDMRUList1Click(const QString& value, bool&) {
    GoTo(value);
}

void Texplorerx::NapsterEmptyClick(int index) {
    // Takes the path from the item's data, because its text may contain doubled '&' characters and
    // wouldn't name the folder.
    GoTo(NapsterEmpty[index]->data().toString());
}

void Texplorerx::AboutOnlineSupport1Click() {
    OpenForUser(HelpPage);
}

void Texplorerx::AboutAbout1Click() {
    MessageBox("VERSION- 3.4.0.0", windowTitle(), MB_OK | MB_ICONINFORMATION);
}
