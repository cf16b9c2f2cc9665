/*
 * Runs the main window: it builds the widgets, restores settings and playlist at start, and turns
 * clicks, drops and keys into changes of the playlist. FPlaylist holds the data and the tree shows
 * it, so a change is made in FPlaylist first and then shown through ShowPlaylist, while labels and
 * gauges have refresh calls of their own. The playing track is known by key as well as by row, and
 * RelocatePlaying renews the row after tracks have moved. Closing removes work files before it
 * saves the playlist and the settings.
 */
#include "mainwindow/Unit1.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMSlider.h"
#include "audio/mpeg/MMMPEG.h"
#include "engine/layout/VisualCueBurner.h"
#include "engine/scsi/DriveScan.h"
#include "mainwindow/PlaylistFile.h"
#include "mainwindow/StepProgress.h"
#include "mainwindow/TrackFacts.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/Title.h"
#include "platform/xaudio/Mpg123Setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set at the start of the constructor's body and cleared by the destructor, so code called while
// the window is being built can already reach it.
Tmaster* master = nullptr;

const QString Tmaster::ThemeTitle = QStringLiteral("MP3 Tarnwick Burn Theme");

namespace {
const QString ThemeFile = QStringLiteral("tarnwick.mp3");
const QString SettingsFile = QStringLiteral("globalhex.gex");
const QString ItemFile = QStringLiteral("digitalhold.zrc");
const QString DrivesFile = QStringLiteral("CDDrives.ord");
const QString LicenseFile = QStringLiteral("License.txt");
const QString AddFailedText = QStringLiteral("Invalid Audio Format Header-Unable to process request");
const QString CreationWarning = QStringLiteral(
    "MP3 Tarnwick Burn has experienced a Global GEX error\r\nin the Burning Engine- You will need to "
    "re-configure the \r\ndamaged sector!\r\n\r\nThis system will now Localize Tarnwick Burn to run in Safe "
    "Mode-\r\nso you may reset the program in the Digital Options menu-\r\n\r\nIf your program still "
    "contains damaged sectors- please re-install \r\nMP3 Tarnwick Burn or contact "
    "support@tarnwickburn.example");
const QString ResetQuestion =
    QStringLiteral("This option will reset your current program settings back to first "
                   "startup!\r\nDo you want to continue? (Requires Restart)");
const QString LicenseNotice = QStringLiteral(
    "MP3 Tarnwick Burn 3.4 ZQ Edition\n\nThis file marks that the program has been started once in this "
    "folder. Delete it to hear the theme track again at the next start.\n");
// The number of playlistx entries, each stored as a setting of its own. closeEvent writes index 4,
// so it must not fall below 5.
constexpr int BagSize = 5;

// The shipped theme track, which no sweep of work files may delete.
QString ThemePath() {
    return ShippedFile(ThemeFile);
}

// Set while files are being added.
bool Busy = false;

QAction* AddAction(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

} // namespace

// The button is made without a parent; the layout hands it to the widget it ends up on, which then
// owns it.
QPushButton* Tmaster::AddButton(QLayout* layout, const QString& name, const QString& text,
                                const QString& hint) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(hint);
    layout->addWidget(button);
    return button;
}

// The order matters: the components must exist before RegisterSettings ties stored names to them,
// and those ties must stand before FormCreate loads the settings file.
Tmaster::Tmaster(QWidget* parent)
    : QMainWindow(parent), GlobalHex(ProgramFolder() + SettingsFile, "GlobalHex"), playlistx(BagSize) {
    master = this;
    setObjectName("master");
    BuildWindow();
    BuildPlaylistFiles();
    BuildBanks();
    BuildTools();
    BuildEqualizer();
    BuildInspector();
    BuildExports();
    BuildExplorerLinks();
    BuildLaunch();
    // The designed size is too narrow for the menu bar in some fonts and styles: a menu bar
    // that does not fit hides its last menus behind an overflow button.
    setFixedSize(
        size().expandedTo(QSize(menuBar()->sizeHint().width(), 0)).expandedTo(layout()->minimumSize()));
    RegisterSettings();
    FormCreate();
}

Tmaster::~Tmaster() {
    // The chain's members go with the window: the output ends first, telling nobody.
    MMWaveOutx1->OnStart = MMWaveOutx1->OnStop = nullptr;
    MMWaveOutx1->Close();
    // The displays are unlinked by name first, so that none is still linked while Qt destroys the
    // child objects.
    for (const char* link : {"Level1", "Level2", "Spectrum1"})
        MMConnector1->SetLink(link, nullptr);
    // Another window may have taken the global since; then it is left alone.
    if (master == this)
        master = nullptr;
}

// Makes the menus, widgets and timers first and connects them at the end, when both ends of each
// connection exist. It also sets first texts and ranges, which FormCreate later replaces from the
// stored state.
void Tmaster::BuildWindow() {
    setWindowTitle("MP3 Tarnwick Burn 3.4 ZQ -Quarvel Studios- Digital CD Mastering");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The designed size; the constructor enlarges it when the menu bar or the layout needs more
    // room.
    setFixedSize(720, 520);
    screenx = new TBUScreenCanvas(this);
    screenx->setObjectName("screenx");

    QMenu* file = File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    // Shift+Delete empties the list, while plain Delete reaches mainlistKeyDown and removes the
    // selected tracks.
    FileDeleteAllFiles1 =
        AddAction(file, "FileDeleteAllFiles1", "Delete All Files", Qt::SHIFT | Qt::Key_Delete);
    file->addSeparator();
    FileBINCUE1 = AddAction(file, "FileBINCUE1", "BIN/CUE>");
    FileISO1 = AddAction(file, "FileISO1", "ISO");
    FileCDExplorer1 = AddAction(file, "FileCDExplorer1", "CD Explorer");
    file->addSeparator();
    // Escape is a shortcut of the main window, so pressing it there closes the program.
    FileCloseTarnwickBurn1 = AddAction(file, "FileCloseTarnwickBurn1", "Close Tarnwick Burn", Qt::Key_Escape);
    QMenu* options = DigitalOptions1 = menuBar()->addMenu("&Digital Options");
    DigitalOptions1->setObjectName("DigitalOptions1");
    DigitalOptionsGlobalLayoutTime1 =
        AddAction(options, "DigitalOptionsGlobalLayoutTime1", "Global Layout Time", Qt::Key_Insert);
    DigitalOptionsGlobalLayoutTime1->setCheckable(true);
    DigitalOptionsDisplayDriveInformation1 =
        AddAction(options, "DigitalOptionsDisplayDriveInformation1", "Display Device Information");
    DigitalOptionsResetProgram1 = AddAction(options, "DigitalOptionsResetProgram1", "Reset Program");
    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("View1");
    ViewLayoutArtist1 = AddAction(view, "ViewLayoutArtist1", "Layout - Artist", Qt::Key_F4);
    ViewLayoutTrackTime1 = AddAction(view, "ViewLayoutTrackTime1", "Layout - Track Time", Qt::Key_F3);

    PopupMenu20001 = new QMenu(this);
    PopupMenu20001->setObjectName("PopupMenu20001");
    EditID31 = AddAction(PopupMenu20001, "EditID31", "Edit ID3");
    ScanDecodeFile1 = AddAction(PopupMenu20001, "ScanDecodeFile1", "Scan/Decode File");
    Corlith1 = AddAction(PopupMenu20001, "Corlith1", "Corlith");
    Normalize1 = PopupMenu20001->addMenu("Normalize");
    Normalize1->setObjectName("Normalize1");
    NormalizeQueFile1 = AddAction(Normalize1, "NormalizeQueFile1", "Que File");
    NormalizeClearFile1 = AddAction(Normalize1, "NormalizeClearFile1", "Clear File");
    NormalizeRefreshList1 = AddAction(Normalize1, "NormalizeRefreshList1", "Refresh List");
    PopupMenu20001->addSeparator();
    ViewArtist1 = AddAction(PopupMenu20001, "ViewArtist1", "View Artist");
    ViewTrackTime1 = AddAction(PopupMenu20001, "ViewTrackTime1", "View Track Time");
    PopupMenu20001->addSeparator();
    DeleteSelectedFiles1 = AddAction(PopupMenu20001, "DeleteSelectedFiles1", "Delete Selected Files");
    Clearall2 = AddAction(PopupMenu20001, "Clearall2", "<<Clear all");
    // The artist and track time entries exist twice, in the View menu and in the list's context
    // menu. They start ticked, and the click handlers set both twins together.
    for (QAction* a : {ViewArtist1, ViewTrackTime1, ViewLayoutArtist1, ViewLayoutTrackTime1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    cdtimes = new QMenu(this);
    cdtimes->setObjectName("cdtimes");
    N74MinutesCDR2 = AddAction(cdtimes, "N74MinutesCDR2", "<--74 Minutes CD-R");
    N80MinutesCDR2 = AddAction(cdtimes, "N80MinutesCDR2", "<--80 Minutes CD-R");
    N74MinutesCDR2->setCheckable(true);
    N80MinutesCDR2->setCheckable(true);

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* buttons = new QHBoxLayout;
    DFWImageButton6 = AddButton(buttons, "DFWImageButton6", "Up");
    DFWImageButton9 = AddButton(buttons, "DFWImageButton9", "Down");
    ImgBtn4 = AddButton(buttons, "ImgBtn4", "Delete", "Delete Selected File-");
    // Without tracking, a button gets mouse moves only while it is pressed, and eventFilter would
    // miss the pointer passing over it.
    ImgBtn4->setMouseTracking(true);
    ImgBtn4->installEventFilter(this);
    ImgBtn5 = AddButton(buttons, "ImgBtn5", "Save", "Save Album to Brennick-");
    id3but = AddButton(buttons, "id3but", "ID3");
    // Stays disabled until Timer8 makes it blink for a selected track that has a tag.
    id3but->setEnabled(false);
    FlatButton4 = AddButton(buttons, "FlatButton4", "Burn", "Burn your new CD");
    DFWImageButton25 = AddButton(buttons, "DFWImageButton25", "CD Layout");
    DFWImageButton21 = AddButton(buttons, "DFWImageButton21", "File System");
    ExplorerButton1 = new QToolButton;
    ExplorerButton1->setObjectName("ExplorerButton1");
    ExplorerButton1->setText("CDR Time");
    ExplorerButton1->setToolTip("Change Global CDR Time");
    // The button is split: its arrow opens the disc menu, and a click on the rest shows the
    // globaltime window.
    ExplorerButton1->setPopupMode(QToolButton::MenuButtonPopup);
    ExplorerButton1->setMenu(cdtimes);
    buttons->addWidget(ExplorerButton1);
    buttons->addStretch();
    column->addLayout(buttons);

    mainlist = new TPlaylistView;
    mainlist->setObjectName("mainlist");
    mainlist->setHeaderLabels({"MP3 Song Title: 74 MIN CDR Mode", "Track Time", "Artist"});
    mainlist->setContextMenuPolicy(Qt::CustomContextMenu);
    LayoutColumns();
    column->addWidget(mainlist, 1);

    auto* totals = new QHBoxLayout;
    Label3 = new QLabel("Total Tracks: 0");
    Label3->setObjectName("Label3");
    Label4 = new QLabel("GLTime- " + TimeText(0));
    Label4->setObjectName("Label4");
    label5 = new QLabel(BudgetView(0, false).Remaining);
    label5->setObjectName("label5");
    totals->addWidget(Label3);
    totals->addWidget(Label4);
    totals->addWidget(label5);
    column->addLayout(totals);
    Gauge1 = new QProgressBar;
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, int(CD74Budget));
    Gauge1->setValue(0);
    Gauge2 = new QProgressBar;
    Gauge2->setObjectName("Gauge2");
    Gauge2->setRange(0, int(CD80Budget));
    Gauge2->setValue(0);
    column->addWidget(Gauge1);
    column->addWidget(Gauge2);

    BuildPlayer(column);

    // Kept hidden; its rows are the paths that AddListedFiles puts into the playlist.
    ListBox2 = new QListWidget(central);
    ListBox2->setObjectName("ListBox2");
    ListBox2->hide();
    mpegfile = new TMMMPEGFile(this);
    mpegfile->setObjectName("mpegfile");
    VisualCueBurner1 = new TVisualCueBurner(central);
    VisualCueBurner1->setObjectName("VisualCueBurner1");
    VisualCueBurner1->hide();
    SetupProg = new TStepProgress(this, "Processing...Files- Please Wait", "Please wait");
    SetupProg->setObjectName("SetupProg");
    // The step window calls back into this class: the first function does the work, and the second
    // runs when that work ended without an exception.
    SetupProg->OnProcessItem = [this] { SetupProgProcessItem(); };
    SetupProg->OnEnd = [this] { SetupProgEnd(); };
    setCentralWidget(central);

    const QStringList panels{"MP3 Tarnwick Burn 3.4 ZQ", "Memory- Loaded", "Engine-Active"};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(panels[i]);
        StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // The middle panel alone stretches, so it has the room for the captions that
        // mainlistHotTrack writes there.
        statusBar()->addWidget(StatusPanel[i], i == 1 ? 1 : 0);
    }
    // The window has a fixed size: nothing to drag.
    statusBar()->setSizeGripEnabled(false);

    // A window of its own with the main window as parent: it stays above the main window and is
    // freed with it.
    globaltime = new QWidget(this, Qt::Tool);
    globaltime->setObjectName("globaltime");
    globaltime->setWindowTitle("Global Layout Time");
    auto* discs = new QVBoxLayout(globaltime);
    flat1 = new QCheckBox("74 MIN CDR");
    flat1->setObjectName("flat1");
    flat2 = new QCheckBox("80 MIN CDR");
    flat2->setObjectName("flat2");
    discs->addWidget(flat1);
    discs->addWidget(flat2);
    discs->setSizeConstraint(QLayout::SetFixedSize);
    globaltime->installEventFilter(this);

    Timer7 = new QTimer(this);
    Timer7->setObjectName("Timer7");
    Timer7->setInterval(100);
    // Fires once for each start. Timer8 below repeats, as it drives the blinking of id3but.
    Timer7->setSingleShot(true);
    Timer8 = new QTimer(this);
    Timer8->setObjectName("Timer8");
    Timer8->setInterval(800);

    connect(FileDeleteAllFiles1, &QAction::triggered, this, &Tmaster::FileDeleteAllFiles1Click);
    connect(FileCloseTarnwickBurn1, &QAction::triggered, this, &Tmaster::FileCloseTarnwickBurn1Click);
    connect(DigitalOptionsGlobalLayoutTime1, &QAction::triggered, this,
            &Tmaster::DigitalOptionsGlobalLayoutTime1Click);
    connect(DigitalOptionsResetProgram1, &QAction::triggered, this,
            &Tmaster::DigitalOptionsResetProgram1Click);
    connect(ViewLayoutArtist1, &QAction::triggered, this, &Tmaster::ViewArtist1Click);
    connect(ViewArtist1, &QAction::triggered, this, &Tmaster::ViewArtist1Click);
    connect(ViewLayoutTrackTime1, &QAction::triggered, this, &Tmaster::ViewTrackTime1Click);
    connect(ViewTrackTime1, &QAction::triggered, this, &Tmaster::ViewTrackTime1Click);
    connect(DeleteSelectedFiles1, &QAction::triggered, this, &Tmaster::DeleteSelected);
    connect(Clearall2, &QAction::triggered, this, &Tmaster::Clearall2Click);
    connect(NormalizeQueFile1, &QAction::triggered, this, &Tmaster::NormalizeQueFile1Click);
    connect(NormalizeClearFile1, &QAction::triggered, this, &Tmaster::NormalizeClearFile1Click);
    connect(NormalizeRefreshList1, &QAction::triggered, this, &Tmaster::NormalizeRefreshList1Click);
    connect(PopupMenu20001, &QMenu::aboutToShow, this, &Tmaster::PopupMenu20001Popup);
    // The signal gives its point in viewport coordinates, so it is the viewport that maps it to
    // the screen.
    connect(mainlist, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu20001->popup(mainlist->viewport()->mapToGlobal(at)); });
    connect(N74MinutesCDR2, &QAction::triggered, this, [this] { SelectDisc(false); });
    connect(N80MinutesCDR2, &QAction::triggered, this, [this] { SelectDisc(true); });
    // The clicked signal is not raised by setChecked, unlike toggled, so SelectDisc can set the
    // boxes without being called again.
    connect(flat1, &QCheckBox::clicked, this, [this] { SelectDisc(false, flat1); });
    connect(flat2, &QCheckBox::clicked, this, [this] { SelectDisc(true, flat2); });
    connect(ExplorerButton1, &QToolButton::clicked, globaltime, &QWidget::show);
    connect(DFWImageButton6, &QPushButton::clicked, this, &Tmaster::DFWImageButton6Click);
    connect(DFWImageButton9, &QPushButton::clicked, this, &Tmaster::DFWImageButton9Click);
    connect(ImgBtn4, &QPushButton::clicked, this, &Tmaster::DeleteSelected);
    connect(FlatButton4, &QPushButton::clicked, this, &Tmaster::FlatButton4Click);
    connect(DFWImageButton25, &QPushButton::clicked, this, &Tmaster::DFWImageButton25Click);
    connect(FileBINCUE1, &QAction::triggered, this, &Tmaster::FileBINCUE1Click);
    connect(FileISO1, &QAction::triggered, this, &Tmaster::FileISO1Click);
    connect(DFWImageButton21, &QPushButton::clicked, this, &Tmaster::DFWImageButton21Click);
    connect(DigitalOptionsDisplayDriveInformation1, &QAction::triggered, this,
            &Tmaster::DigitalOptionsDisplayDriveInformation1Click);
    connect(FileCDExplorer1, &QAction::triggered, this, &Tmaster::FileCDExplorer1Click);
    connect(Timer7, &QTimer::timeout, this, &Tmaster::Timer7Timer);
    connect(Timer8, &QTimer::timeout, this, &Tmaster::Timer8Timer);
    connect(mainlist->header(), &QHeaderView::sectionClicked, this, &Tmaster::mainlistHeaderColumnClick);
    connect(mainlist, &QTreeWidget::itemSelectionChanged, this, &Tmaster::mainlistItemSelectedChange);
    connect(mainlist, &QTreeWidget::itemEntered, this,
            [this](QTreeWidgetItem* item) { mainlistHotTrack(mainlist->indexOfTopLevelItem(item)); });
    // This signal also comes for changes made by the program and for changes of text, so the tick
    // is taken over just for a row whose check box is shown.
    connect(mainlist, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const int row = mainlist->indexOfTopLevelItem(item);
        if (row >= 0 && FPlaylist.Item(row).CheckShown)
            FPlaylist.Item(row).Checked = item->checkState(0) == Qt::Checked;
    });
    mainlist->OnDropOn = [this](int target) { mainlistDragDrop(target); };
    mainlist->OnKeyDown = [this](int key) { mainlistKeyDown(key); };
}

void Tmaster::RegisterSettings() {
    // The index is captured by value because the functions are called long after the loop has
    // ended. Any text is accepted, so the setter reports success.
    for (int i = 0; i < BagSize; ++i)
        GlobalHex.Register(
            QString("playlistx.Item%1").arg(i), [this, i] { return playlistx[i]; },
            [this, i](const QString& value) {
                playlistx[i] = value;
                return true;
            });
    RegisterInspectorSettings();
    RegisterPlayerSettings();
    RegisterEqualizerSettings();
}

// Fills the finished window from the stored state. The folders come first, since the playlist, the
// drive list and the first-run mark are found through them. The disc is chosen before the totals
// are measured against it, and the first run comes last because it adds and plays a track.
void Tmaster::FormCreate() {
    // The settings are in the components before the steps run. A damaged file or a
    // failing step is reported once; every other step still runs.
    bool warned = false;
    auto warn = [&warned] {
        if (!warned)
            MessageBox(CreationWarning, ApplicationTitle(), MB_OK | MB_ICONWARNING);
        warned = true;
    };
    if (GlobalHex.Load() == TPropertySaver::lrDamaged) {
        // The close writes the settings anew: what the file held is kept beside it.
        KeepDamagedFile(GlobalHex.FileName(), TKeepDamaged::Copy);
        warn();
    }
    auto step = [&warn](const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
            warn();
        }
    };
    step([this] {
        FProgramFolder = ProgramFolder();
        FInstallFolder = InstallFolder();
        FLoadCuePending = false;
        FLoadISOPending = false;
        GlobalHex.Active = true;
    });
    step([this] {
        FFirstRunPending = true;
        LoadSharedFolderMenu();
        FArmedCue = 1;
        FPlayingIndex = 0;
        SelectDisc(false);
    });
    step([this] { FTrackInfo.Clear(); });
    step([this, &warn] {
        const QString path = FProgramFolder + ItemFile;
        // A missing file is not an error: the playlist then stays empty and no warning appears.
        if (!QFile::exists(path))
            return;
        QString error;
        if (auto items = LoadPlaylistFile(path, &error)) {
            FPlaylist.Assign(std::move(*items));
            FPlaylist.Renumber();
            ShowPlaylist();
        } else {
            // Kept aside, so that the next close does not write over it.
            KeepDamagedFile(path, TKeepDamaged::Move);
            warn();
        }
    });
    step([this] {
        if (FPlaylist.Count() == 0)
            return;
        RefreshTotals();
        Label3->setText("Total Tracks: " + QString::number(FPlaylist.Count()));
        Label4->setText("GXTime- " + TimeText(FPlaylist.TotalTime()));
    });
    step([this] { ApplyInspector(); });
    step([this] {
        // With a canvas width of 800 or less the window is not moved here.
        if (screenx->Width() > 800)
            if (QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->geometry().center() - rect().center());
    });
    step([this] { LoadEqualizer(); });
    step([this] {
        SaveDriveList();
        FStoredVolume = 0;
    });
    step([this] { MMSliderx1->SetValue(0); });
    step([this] { ShowBanks(); });
    step([this] { FirstRun(); });
}

// Writes one UTF-8 line for each drive found. The cursor and Busy are put back before a failure is
// thrown, so the exception leaves neither of them set; FormCreate turns it into its warning.
void Tmaster::SaveDriveList() {
    Busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray text;
    for (const TDriveListItem& drive : DriveList)
        text += drive.Text.toUtf8() + '\n';
    QString error;
    const bool saved = WriteFileAtomically(FProgramFolder + DrivesFile, text, &error);
    QApplication::restoreOverrideCursor();
    Busy = false;
    if (!saved)
        throw std::runtime_error(error.toStdString());
}

// The mark file in the program folder decides whether this is a first run; when it is there,
// nothing happens.
void Tmaster::FirstRun() {
    if (QFile::exists(FProgramFolder + LicenseFile))
        return;
    // NameThemeTrack clears the flag even when the theme could not be added, so the body runs
    // once.
    while (FFirstRunPending) {
        ProcessMessages();
        AddThemeTrack();
        NameThemeTrack();
        mainlist->SelectRow(0);
    }
    // The list is still empty if the theme could not be read and no playlist was loaded.
    if (FPlaylist.Count() > 0)
        PlaySelectedTrack();
    // Written at the end, so a start that breaks off before this line is treated as a first run
    // again.
    WriteFileAtomically(FProgramFolder + LicenseFile, LicenseNotice.toUtf8());
}

void Tmaster::AddThemeTrack() {
    AddFiles({ThemePath()});
}

void Tmaster::NameThemeTrack() {
    const QString theme = ThemePath();
    // The theme was appended behind whatever the stored playlist held, so it is searched for by
    // path. Moving row 3 to the top shifts rows 0 to 2 down by one; those were visited already, so
    // the loop skips none.
    for (int i = 0; i < FPlaylist.Count(); ++i)
        if (FPlaylist.Item(i).Path() == theme) {
            FPlaylist.Item(i).Caption = ThemeTitle;
            FPlaylist.Move(i, 0);
        }
    RelocatePlaying();
    ShowPlaylist();
    FFirstRunPending = false;
}

void Tmaster::AddListedFiles() {
    QStringList paths;
    for (int i = 0; i < ListBox2->count(); ++i)
        paths << ListBox2->item(i)->text();
    AddFiles(paths);
}

// One message covers the whole batch when something is thrown. Tracks added before that stay in
// the list, and KnobSelects runs in either case.
void Tmaster::AddFiles(const QStringList& paths) {
    try {
        AppendFiles(paths);
    } catch (...) {
        ShowMessage(AddFailedText);
    }
    KnobSelects();
}

// Adds the files in order and leaves out those without readable audio, with a message where
// ReadTrackFacts gives a reason. The optional function gets the index before each file is read, so
// a caller can show progress. An exception passes on to the caller after the guard has renewed the
// display.
void Tmaster::AppendFiles(const QStringList& paths, const std::function<void(int)>& before) {
    FAddMode = true;
    Busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Whatever ends the run, what was added shows.
    struct TDone {
        Tmaster* Self;
        ~TDone() {
            Self->ShowPlaylist();
            Self->ShowTotals();
            QApplication::restoreOverrideCursor();
            Busy = false;
        }
    } done{this};
    for (int i = 0; i < paths.size(); ++i) {
        if (before)
            before(i);
        QString refusal;
        if (auto facts = ReadTrackFacts(paths[i], &refusal))
            FPlaylist.Append(paths[i], facts->Milliseconds, facts->Artist);
        else if (!refusal.isEmpty())
            ShowMessage(refusal);
    }
}

// The numbers are part of the captions, so the tree has to be written again after they change.
void Tmaster::RenumberPlaylist() {
    FPlaylist.Renumber();
    ShowPlaylist();
}

// Hands the whole playlist to the tree. Callers that want a certain row selected afterwards select
// it themselves.
void Tmaster::ShowPlaylist() {
    mainlist->ShowItems(FPlaylist.Items());
}

void Tmaster::ShowTotals() {
    Label3->setText("Total Tracks: " + QString::number(FPlaylist.Count()));
    Label4->setText("GLTime- " + TimeText(FPlaylist.TotalTime()));
}

// Depends on the total time and on FDisc80. The labels for count and time belong to ShowTotals, so
// a change of the tracks needs both calls to bring the whole display up to date.
void Tmaster::RefreshTotals() {
    const TBudgetView view = BudgetView(FPlaylist.TotalTime(), FDisc80);
    Gauge1->setValue(int(view.Gauge1));
    Gauge2->setValue(int(view.Gauge2));
    label5->setText(view.Remaining);
}

// The key stays with a track while its row changes. When the key is no longer found the index is
// left as it was, which is why closeEvent checks it against the count before using it.
void Tmaster::RelocatePlaying() {
    const int row = FPlaylist.FindKey(FPlayingKey);
    if (row >= 0)
        FPlayingIndex = row;
}

// Qt can keep a current item that is not selected, so both are asked for. The result is -1 when
// there is none, and callers must test for it before they index the playlist.
int Tmaster::CurrentRow() const {
    QTreeWidgetItem* item = mainlist->currentItem();
    return item && item->isSelected() ? mainlist->indexOfTopLevelItem(item) : -1;
}

void Tmaster::mainlistDragDrop(int target) {
    try {
        // The moved track is the current one, even when several are selected. A drop on its own
        // row changes nothing.
        const int from =
            mainlist->currentItem() ? mainlist->indexOfTopLevelItem(mainlist->currentItem()) : -1;
        if (from < 0 || target == from)
            return;
        FPlaylist.Move(from, target);
        // Comes after the move, because it looks the key up in the new order.
        RelocatePlaying();
        RenumberPlaylist();
        mainlist->SelectRow(target);
    } catch (...) {
    }
}

void Tmaster::DFWImageButton6Click() {
    const std::vector<int> rows = mainlist->SelectedRows();
    if (rows.empty())
        return;
    // A single track moves: the current one if it is selected, else the first of the selection.
    const int row = CurrentRow() >= 0 ? CurrentRow() : rows.front();
    // Row 3 goes to 2; row 0 is held at 0 and stays where it is.
    const int to = std::max(row - 1, 0);
    FPlaylist.Move(row, to);
    RelocatePlaying();
    // The captions keep their numbers until the next renumbering.
    ShowPlaylist();
    mainlist->SelectRow(to);
}

void Tmaster::DFWImageButton9Click() {
    const std::vector<int> rows = mainlist->SelectedRows();
    if (rows.empty())
        return;
    const int row = CurrentRow() >= 0 ? CurrentRow() : rows.front();
    // The last track has no row below it: with 5 tracks, row 4 ends here.
    if (row >= FPlaylist.Count() - 1)
        return;
    FPlaylist.Move(row, row + 1);
    RelocatePlaying();
    ShowPlaylist();
    mainlist->SelectRow(row + 1);
}

// Playback stops first, whether or not the playing track is among those deleted. FPlaying is
// cleared before Stop, so code that runs from the stop already finds it false.
void Tmaster::DeleteSelected() {
    if (FPlaying) {
        FAddMode = false;
        FPlaying = false;
        MMWaveOutx1->Stop();
    }
    // The selection has to be read before RenumberPlaylist writes the tree anew, since the row
    // numbers refer to the order shown now.
    FPlaylist.Remove(mainlist->SelectedRows());
    RelocatePlaying();
    RenumberPlaylist();
    RefreshTotals();
    ShowTotals();
}

void Tmaster::mainlistKeyDown(int key) {
    if (key == Qt::Key_Delete)
        DeleteSelected();
}

void Tmaster::Clearall2Click() {
    ClearPlaylist(true);
}

void Tmaster::FileDeleteAllFiles1Click() {
    // The gauges and the remaining time keep what they showed.
    ClearPlaylist(false);
}

// Both clear commands end here. FAddMode is set while the list is emptied and reset as the last
// step, and playback is stopped before the tracks it refers to are gone.
void Tmaster::ClearPlaylist(bool refreshGauges) {
    FPlaying = false;
    FAddMode = true;
    MMWaveOutx1->Stop();
    Timer3->stop();
    FPlaylist.Clear();
    ShowPlaylist();
    // This timer flips the button at each tick, so disabling the button without stopping the timer
    // would last until the next tick.
    Timer8->stop();
    id3but->setEnabled(false);
    ShowTotals();
    if (refreshGauges)
        RefreshTotals();
    FAddMode = false;
}

void Tmaster::mainlistHeaderColumnClick(int column) {
    // Compares with the previous column, so it must come before the next line replaces it. Two
    // clicks on a new column sort it upwards and then downwards.
    FSortAscending = column == FSortColumn ? !FSortAscending : true;
    FSortColumn = column;
    FPlaylist.Sort(column, FSortAscending);
    RelocatePlaying();
    RenumberPlaylist();
}

void Tmaster::PopupMenu20001Popup() {
    const bool items = FPlaylist.Count() > 0;
    const bool selection = !mainlist->SelectedRows().empty();
    DeleteSelectedFiles1->setEnabled(items && selection);
    if (!items)
        Clearall2->setEnabled(false);
    else if (selection)
        Clearall2->setEnabled(true);
    // Normalize1 is a submenu; its menu action is the entry in the parent menu, and disabling that
    // closes off the whole submenu.
    for (QAction* a : {EditID31, ScanDecodeFile1, Corlith1, Normalize1->menuAction()})
        a->setEnabled(selection);
}

// Without a selected current row this returns early, so FSelectedPath keeps the last track's path.
void Tmaster::mainlistItemSelectedChange() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TPlaylistItem& item = FPlaylist.Item(row);
    FSelectedPath = item.Path();
    // "[notag]" is the text ReadTrackFacts gives for a file without an ID3v1 tag. Any other text,
    // an empty one included, counts as tagged and starts the blinking.
    if (item.Cells[pcTag] != "[notag]") {
        Timer8->start();
    } else {
        id3but->setEnabled(false);
        Timer8->stop();
    }
}

void Tmaster::Timer8Timer() {
    // At the interval of 800 ms the button is enabled and disabled in turn, 800 ms each, for as
    // long as the timer runs.
    id3but->setEnabled(!id3but->isEnabled());
}

void Tmaster::mainlistHotTrack(int row) {
    // A row of -1 or one past the end gives an empty caption and so the resting text, not the
    // caption of the track left before.
    const QString caption = row >= 0 && row < FPlaylist.Count() ? FPlaylist.Item(row).Caption : QString();
    StatusPanel[1]->setText(caption.isEmpty() ? QStringLiteral("Memory-Loaded:") : caption);
}

// Called from eventFilter, as a button has no signal for mouse moves.
void Tmaster::ImgBtn4MouseMove() {
    StatusPanel[1]->setText(QStringLiteral("Memory- Loaded"));
}

void Tmaster::NormalizeQueFile1Click() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    TPlaylistItem& item = FPlaylist.Item(row);
    // The item is changed before the tree is, so a change signal raised by ShowItem finds the new
    // values already in place.
    item.CheckShown = true;
    item.Checked = true;
    mainlist->ShowItem(row, item);
}

void Tmaster::NormalizeClearFile1Click() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    TPlaylistItem& item = FPlaylist.Item(row);
    item.CheckShown = false;
    item.Checked = false;
    // Drops the path of the converted copy; the file itself is not deleted here.
    item.Cells[pcConverted].clear();
    mainlist->ShowItem(row, item);
}

// Takes the check boxes away from all tracks but, unlike NormalizeClearFile1Click, keeps the paths
// of their converted copies.
void Tmaster::NormalizeRefreshList1Click() {
    for (int row = 0; row < FPlaylist.Count(); ++row) {
        TPlaylistItem& item = FPlaylist.Item(row);
        item.CheckShown = false;
        item.Checked = false;
        mainlist->ShowItem(row, item);
    }
}

// Keeps everything that shows the disc size in step: gauges, remaining time, column header, menu
// ticks and check boxes. FDisc80 is set first because RefreshTotals reads it. The clicked box is
// passed in just by the two check boxes; other callers leave it null, and both boxes are then set
// here.
void Tmaster::SelectDisc(bool disc80, QCheckBox* clicked) {
    FDisc80 = disc80;
    RefreshTotals();
    mainlist->headerItem()->setText(0, disc80 ? "MP3 Song Title: 80 MIN CDR Mode"
                                              : "MP3 Song Title: 74 MIN CDR Mode");
    mainlist->FitColumns();
    N74MinutesCDR2->setChecked(!disc80);
    N80MinutesCDR2->setChecked(disc80);
    // The clicked check box keeps the state its click gave it.
    QCheckBox* chosen = disc80 ? flat2 : flat1;
    QCheckBox* other = disc80 ? flat1 : flat2;
    if (clicked != chosen)
        chosen->setChecked(true);
    other->setChecked(false);
}

// The menu tick is not set here but in eventFilter when the window shows or hides, so it is also
// right after the window is closed by its own button.
void Tmaster::DigitalOptionsGlobalLayoutTime1Click() {
    globaltime->setVisible(!globaltime->isVisible());
}

bool Tmaster::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImgBtn4 && event->type() == QEvent::MouseMove)
        ImgBtn4MouseMove();
    if (watched == globaltime && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        DigitalOptionsGlobalLayoutTime1->setChecked(event->type() == QEvent::Show);
    // It comes up over the main window (before the window system places it).
    if (watched == globaltime && event->type() == QEvent::Show)
        globaltime->move(frameGeometry().center() - globaltime->rect().center());
    // The events are just watched; passing them on lets the button and the window handle them as
    // usual.
    return QMainWindow::eventFilter(watched, event);
}

// Two actions lead here, so the state is kept in a flag of its own and both ticks are set from it.
// FArtistHiddenLast records which column was hidden last, for the case in LayoutColumns where both
// are gone.
void Tmaster::ViewArtist1Click() {
    FArtistShown = !FArtistShown;
    if (!FArtistShown)
        FArtistHiddenLast = true;
    ViewArtist1->setChecked(FArtistShown);
    ViewLayoutArtist1->setChecked(FArtistShown);
    LayoutColumns();
}

void Tmaster::ViewTrackTime1Click() {
    FTimeShown = !FTimeShown;
    if (!FTimeShown)
        FArtistHiddenLast = false;
    // setChecked does not raise triggered, so setting the ticks does not call this handler again.
    ViewTrackTime1->setChecked(FTimeShown);
    ViewLayoutTrackTime1->setChecked(FTimeShown);
    LayoutColumns();
}

void Tmaster::LayoutColumns() {
    // The present widths are read because a column that stays visible alone beside the title keeps
    // its width. With both shown, the fixed widths apply.
    std::array<int, 3> widths = mainlist->ColumnWidths();
    if (FArtistShown && FTimeShown) {
        widths = {233, 59, 60};
    } else if (FTimeShown) {
        // A column shown again after both were hidden gets its width back.
        widths = {293, widths[1] > 0 ? widths[1] : 59, 0};
    } else if (FArtistShown) {
        widths = {352, 0, widths[2] > 0 ? widths[2] : 60};
    } else {
        // With both columns hidden, the title's width depends on which went last: 293 after the
        // artist, 352 after the track time.
        widths = {FArtistHiddenLast ? 293 : 352, 0, 0};
    }
    mainlist->SetColumnWidths(widths);
}

void Tmaster::Timer7Timer() {
    Timer7->stop();
    RefreshTotals();
}

void Tmaster::DigitalOptionsResetProgram1Click() {
    // Cancel, No and closing the box leave everything as it is. After Yes the components still
    // show their present values, which is why the question speaks of a restart.
    if (MessageBox(ResetQuestion, ApplicationTitle(), MB_YESNOCANCEL | MB_ICONWARNING) != IDYES)
        return;
    QFile::remove(GlobalHex.FileName());
    GlobalHex.Active = false;
}

// Goes through closeEvent, so this command sweeps and saves just as the window's close button
// does.
void Tmaster::FileCloseTarnwickBurn1Click() {
    close();
}

// Stops playback, removes converted copies and work files, tidies the items and then saves. The
// tidying comes before the saving so that ticks, play marks and dead paths are not stored. The
// settings are saved whether or not the playlist could be written.
void Tmaster::closeEvent(QCloseEvent* event) {
    if (FPlaying) {
        FPlaying = false;
        MMWaveOutx1->Stop();
    }
    // Registered as "playlistx.Item4", so it goes into the settings with the Save below.
    playlistx[4] = "done";
    // A single track gets the idle picture whatever FPlayingIndex says; with more tracks the index
    // is checked against the list first.
    if (FPlaylist.Count() == 1)
        FPlaylist.Item(0).ImageIndex = imgIdle;
    else if (FPlayingIndex >= 0 && FPlayingIndex < FPlaylist.Count())
        FPlaylist.Item(FPlayingIndex).ImageIndex = imgIdle;
    // Applies to lists of 1 to 99 tracks. From 100 on the copies' paths stay in the items, and the
    // loop after CloseSweep clears those whose file is gone.
    if (FPlaylist.Count() > 0 && FPlaylist.Count() < 100)
        for (int i = 0; i < FPlaylist.Count(); ++i) {
            QString& copy = FPlaylist.Item(i).Cells[pcConverted];
            // If the copy's path is that of the shipped theme, the file is spared, but the cell is
            // cleared all the same.
            if (!copy.isEmpty() && copy != ThemePath())
                QFile::remove(copy);
            copy.clear();
        }
    // Must run before the next loop, which looks on the disk for each copy still named and would
    // otherwise keep paths that the sweep is about to make invalid.
    CloseSweep();
    if (FPlaylist.Count() > 0) {
        for (int i = 0; i < FPlaylist.Count(); ++i) {
            TPlaylistItem& item = FPlaylist.Item(i);
            item.Checked = false;
            item.CheckShown = false;
            if (item.ImageIndex == imgStored)
                item.ImageIndex = imgIdle;
            // A converted copy that is gone is no copy.
            if (!item.Cells[pcConverted].isEmpty() && !QFile::exists(item.Cells[pcConverted]))
                item.Cells[pcConverted].clear();
        }
    }
    // A file that cannot be written keeps what it held; the user learns why, and the
    // program still closes.
    QString error;
    if (FPlaylist.Count() > 0 && !SavePlaylistFile(FProgramFolder + ItemFile, FPlaylist.Items(), &error))
        ReportNotSaved(FProgramFolder + ItemFile, error);
    if (!GlobalHex.Save(&error))
        ReportNotSaved(GlobalHex.FileName(), error);
    event->accept();
}

void Tmaster::ReportNotSaved(const QString& path, const QString& error) {
    MessageBox(path + " could not be saved: " + error + ".\r\nIt keeps what it held before.",
               ApplicationTitle(), MB_OK | MB_ICONERROR);
}

void Tmaster::CloseSweep() {
    // Only the work files this program registered; never the theme track, and never a
    // file someone else keeps in the program folder.
    const QString theme = ThemePath();
    // The const view keeps the loop from detaching the Qt list, which could copy it.
    for (const QString& file : std::as_const(listholder.DeleteFiles))
        if (file != theme)
            QFile::remove(file);
    // Emptied so that a later sweep does not try the same paths again.
    listholder.DeleteFiles.clear();
}

// Does nothing when playback is already off, so callers need not ask first. The flag is cleared
// before Stop, in the same order as in DeleteSelected, and the idle pictures are shown once the
// output has been told to stop.
void Tmaster::StopPlayback() {
    if (!FPlaying)
        return;
    FPlaying = false;
    MMWaveOutx1->Stop();
    ShowAllIdle();
}
