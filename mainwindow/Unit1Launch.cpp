// The main window's way to the rest of the toolkit: it starts the DVD recorder and the CD
// ripper, shows the properties of the playlist's files and the multimedia settings, opens
// the maker's web pages and the about box, and shows or hides its tool windows.

#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMFrequencyBars.h"
#include "engine/scsi/DriveScan.h"
#include "mainwindow/MMProperties.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/about.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/Title.h"
#include "platform/shell/AHMAppStarter.h"
#include "platform/shell/BUExecute.h"
#include "platform/shell/Launcher.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

// Adds two rows of buttons and several menus to a window that is already partly built, and
// connects them to handlers that start programs, open pages and property sheets, or switch tool
// windows. BuildLaunch finds existing menu items by object name and inserts its rows into the
// existing column, so the window's own menus and layout have to come first. Programs are looked
// for in FInstallFolder before they are started, and a failure ends in one shared message. Web
// pages are named by a path appended to this address, which already ends with a slash.
const QString Tmaster::WebSite = QStringLiteral("https://www.quarvelstudios.example/");

namespace {
// The menu bar becomes the menu's parent. The loop at the end of BuildLaunch relies on that, as it
// visits only the bar's direct children.
QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& text) {
    QMenu* menu = bar->addMenu(text);
    menu->setObjectName(name);
    return menu;
}
} // namespace

void Tmaster::BuildLaunch() {
    BUExecute1 = new TBUExecute(this);
    BUExecute1->setObjectName("BUExecute1");
    AHMAppStarter1 = new TAHMAppStarter(this);
    AHMAppStarter1->setObjectName("AHMAppStarter1");
    // Only a starting value: FlatButton6Click sets the full path before each start.
    AHMAppStarter1->ProgramPath = "/kelbrun.exe";
    MMProperties1 = new TMMProperties(this);

    // The buttons: programs and tool windows, then the views.
    auto* tools = new QHBoxLayout;
    FlatButton7 = AddButton(tools, "FlatButton7", "DVD", "Solvane");
    FlatButton6 = AddButton(tools, "FlatButton6", "CD to MP3", "Launch Kelbrook- CD to MP3");
    ImageButton13xz = AddButton(tools, "ImageButton13xz", "Kelbrook");
    ImgBtn2 = AddButton(tools, "ImgBtn2", "Explorer", "Open Quarvel Explorer");
    FlatButton3 = AddButton(tools, "FlatButton3", "Load", "Load MP3 Files");
    DFWImageButton15 = AddButton(tools, "DFWImageButton15", "Scan");
    FlatButton5 = AddButton(tools, "FlatButton5", "Label", "Open Vantry Label PRO");
    FlatButton8 = AddButton(tools, "FlatButton8", "Upgrades", "Product Upgrades and Patches");
    tools->addStretch();
    auto* views = new QHBoxLayout;
    ImageButton8 = AddButton(views, "ImageButton8", "EQ");
    FlatButton9 = AddButton(views, "FlatButton9", "Monitor", "XMonitor");
    DFWImageButton17 = AddButton(views, "DFWImageButton17", "Bars/Lines");
    DFWImageButton5 = AddButton(views, "DFWImageButton5", "Artist");
    DFWImageButton8 = AddButton(views, "DFWImageButton8", "Time");
    views->addStretch();
    if (auto* column = qobject_cast<QBoxLayout*>(centralWidget()->layout())) {
        // Index 1 puts the tools under the column's first item, and index 2 then puts the views
        // under the tools: A, B becomes A, tools, views, B.
        column->insertLayout(1, tools);
        column->insertLayout(2, views);
    }
    // Menus.
    QAction* reset = DigitalOptionsResetProgram1;
    QAction* ripping = AddItem(DigitalOptions1, reset, "DigitalOptionsKelbrookCDRipping1",
                               "Kelbrook CD Ripping", Qt::CTRL | Qt::Key_X);
    QAction* explorerInterface = AddItem(File1, FileOpenPlaylistFiles1, "FileExplorerInterface2",
                                         "Explorer Interface", Qt::CTRL | Qt::Key_E);
    File1->insertSeparator(FileOpenPlaylistFiles1);
    QAction* loadFiles = AddItem(PopupMenu20001, EditID31, "LoadMP3Files1", "Load MP3 Files");
    auto* fileProperties = File1->findChild<QAction*>("FileProperties1");
    auto* multimedia = new QMenu("Multimedia Properties", File1);
    multimedia->setObjectName("FileMultimediaProperties1");
    File1->insertMenu(fileProperties, multimedia);
    // The order matters: a row's index is turned into a TMMPropertiesSheet below, so the rows must
    // follow the order of that enumeration.
    const std::pair<const char*, const char*> sheets[] = {
        {"FileMultimediaPropertiesSystemAudio1", "System Audio"},
        {"FileMultimediaPropertiesVideo1", "Video"},
        {"FileMultimediaPropertiesMIDI1", "MIDI"},
        {"FileMultimediaPropertiesCDAudio1", "CD Audio"}};
    for (int i = 0; i < 4; ++i) {
        // Captured by value, because the loop is long over when the item is chosen. The second
        // row, for example, opens the sheet TMMPropertiesSheet(1).
        const auto sheet = TMMPropertiesSheet(i);
        connect(AddItem(multimedia, nullptr, sheets[i].first, sheets[i].second), &QAction::triggered, this,
                [this, sheet] { ShowMultimediaProperties(sheet); });
    }
    auto* selectedProperties = PopupMenu20001->findChild<QAction*>("selectedproperties");
    auto* viewSelectedProperties = menuBar()->findChild<QAction*>("ViewSelectedFileProperties1");
    // All three come from lookups by name and are used without a test for null, so renaming one of
    // these items elsewhere has to be matched here.
    for (QAction* a : {fileProperties, selectedProperties, viewSelectedProperties})
        a->setEnabled(true);

    QMenu* dvd = AddMenu(menuBar(), "DVD1", "D&VD");
    QAction* solvane = AddItem(dvd, nullptr, "DVDSolvaneTechnology1", "Solvane Technology");
    // Stays disabled and has no handler, which is why the returned action is not kept.
    AddItem(dvd, nullptr, "DVDQuarvelDVDPlayer1", "Quarvel DVD Player")->setEnabled(false);
    Handheld1 = AddMenu(menuBar(), "Handheld1", "Vantry CD LabelPRO");
    QAction* label = AddItem(Handheld1, nullptr, "VantryCDLabelPROCreateCDLabel1", "Create CD Label");
    QAction* includePlaylist = AddItem(Handheld1, nullptr, "VantryCDLabelPROCreateCDIncludePlaylist1",
                                       "Create CD (Include) Playlist");
    FNeedItems.push_back(includePlaylist);
    QMenu* featured = AddMenu(menuBar(), "FeaturedArtist", "Fe&atured Artist");
    QAction* musician = AddItem(featured, nullptr, "FeaturedArtistFeaturedMusician1", "Featured Musician");
    QAction* artist = AddItem(featured, nullptr, "FeaturedArtist1", "Featured Artist");
    QMenu* help = AddMenu(menuBar(), "Help1", "&Help");
    QAction* access = AddItem(help, nullptr, "HelpOnlineAccess1", "Online Access", Qt::CTRL | Qt::Key_H);
    QAction* groups = AddItem(help, nullptr, "HelpDiscussionGroups1", "Discussion Groups");
    QAction* web = AddItem(help, nullptr, "HelpQuarvelStudiosontheWeb1", "Quarvel Studios on the Web");
    QAction* upgrades = AddItem(help, nullptr, "HelpAvailableUpgrades1", "Available Upgrades");
    help->addSeparator();
    QAction* community = AddItem(help, nullptr, "HelpOnlineCommunity1", "Online Community");
    QAction* about = AddItem(help, nullptr, "HelpAboutZQ1", "About ZQ");
    // Both items are connected further down, but a disabled action does not trigger, so their
    // handlers run from the menu only if something enables them.
    groups->setEnabled(false);
    upgrades->setEnabled(false);

    connect(FlatButton7, &QPushButton::clicked, this, &Tmaster::FlatButton7Click);
    connect(solvane, &QAction::triggered, this, &Tmaster::FlatButton7Click);
    // Two buttons and the ripping menu item below share one handler, so a change there affects all
    // three.
    for (QPushButton* b : {FlatButton6, ImageButton13xz})
        connect(b, &QPushButton::clicked, this, &Tmaster::FlatButton6Click);
    connect(ripping, &QAction::triggered, this, &Tmaster::FlatButton6Click);
    connect(DFWImageButton15, &QPushButton::clicked, this, &Tmaster::DFWImageButton15Click);
    connect(ImgBtn2, &QPushButton::clicked, this, &Tmaster::ImgBtn2Click);
    for (QAction* a : {loadFiles, explorerInterface})
        connect(a, &QAction::triggered, this, &Tmaster::ImgBtn2Click);
    connect(FlatButton3, &QPushButton::clicked, this, &Tmaster::FlatButton3Click);
    connect(FlatButton5, &QPushButton::clicked, this, &Tmaster::FlatButton5Click);
    connect(label, &QAction::triggered, this, &Tmaster::FlatButton5Click);
    connect(includePlaylist, &QAction::triggered, this,
            &Tmaster::VantryCDLabelPROCreateCDIncludePlaylist1Click);
    // Runs each time just before the menu opens, not on a click as the handler's name suggests.
    connect(Handheld1, &QMenu::aboutToShow, this, &Tmaster::Handheld1Click);
    connect(community, &QAction::triggered, this, &Tmaster::HelpOnlineCommunity1Click);
    connect(FlatButton8, &QPushButton::clicked, this, &Tmaster::FlatButton8Click);
    connect(ImageButton8, &QPushButton::clicked, this, &Tmaster::ImageButton8Click);
    connect(FlatButton9, &QPushButton::clicked, this, &Tmaster::FlatButton9Click);
    connect(DFWImageButton17, &QPushButton::clicked, this, &Tmaster::DFWImageButton17Click);
    connect(DFWImageButton5, &QPushButton::clicked, this, &Tmaster::DFWImageButton5Click);
    connect(DFWImageButton8, &QPushButton::clicked, this, &Tmaster::DFWImageButton8Click);
    connect(fileProperties, &QAction::triggered, this, &Tmaster::FileProperties1Click);
    for (QAction* a : {selectedProperties, viewSelectedProperties})
        connect(a, &QAction::triggered, this, &Tmaster::selectedpropertiesClick);
    connect(access, &QAction::triggered, this, &Tmaster::HelpOnlineAccess1Click);
    connect(groups, &QAction::triggered, this, &Tmaster::HelpDiscussionGroups1Click);
    connect(web, &QAction::triggered, this, &Tmaster::HelpQuarvelStudiosontheWeb1Click);
    connect(upgrades, &QAction::triggered, this, &Tmaster::HelpAvailableUpgrades1Click);
    connect(musician, &QAction::triggered, this, &Tmaster::FeaturedArtistFeaturedMusician1Click);
    connect(artist, &QAction::triggered, this, &Tmaster::FeaturedArtist1Click);
    connect(about, &QAction::triggered, this, &Tmaster::HelpAboutZQ1Click);
    // Whatever the main menu did, the play button shows at rest.
    connect(menuBar(), &QMenuBar::triggered, this, &Tmaster::MainMenu20001MenuCommand);
    // The triggered signal above covers a chosen command; aboutToHide also covers a menu closed
    // without a choice. Only menus already on the bar are reached, so one added after this call is
    // not connected, and submenus are left out because their parent is another menu.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        connect(menu, &QMenu::aboutToHide, this, &Tmaster::MainMenu20001MenuCommand);
}

// Takes the program's name without its extension. One text serves both causes, a missing file and
// a failed start, since the callers do not tell them apart.
void Tmaster::ReportNotStarted(const QString& program) {
    MessageBox(program + " could not be started: it is missing from the folder " + FInstallFolder +
                   " or cannot be run there.",
               ApplicationTitle(), MB_OK | MB_ICONERROR);
}

// Adds the extension itself, so "kelbrun" is looked up as kelbrun.exe in the install folder. A
// folder of that name, or a file without the right to execute, does not count as ready.
bool Tmaster::ProgramReady(const QString& program) const {
    const QFileInfo file(ResolveProgram(FInstallFolder + program + ".exe", FInstallFolder));
    return file.isFile() && file.isExecutable();
}

// The window makes way before the start and is brought back only if the start fails; after a
// successful start it stays minimised.
void Tmaster::FlatButton7Click() {
    showMinimized();
    // The check comes first, so exec is not tried at all for a program that is not there.
    if (ProgramReady("SolvaneX") && BUExecute1->exec("SolvaneX.exe", "", FInstallFolder))
        return;
    showNormal();
    ReportNotStarted("SolvaneX");
}

void Tmaster::FlatButton6Click() {
    // Set on every click, replacing the starting value from BuildLaunch with a path in the install
    // folder.
    AHMAppStarter1->ProgramPath = FInstallFolder + "kelbrun.exe";
    if (!ProgramReady("kelbrun") || !AHMAppStarter1->Start())
        ReportNotStarted("kelbrun");
}

// Works on the selection and only when it is exactly one row: with none or several selected
// nothing happens. A playlist entry whose file no longer exists is passed over without a message.
void Tmaster::selectedpropertiesClick() {
    const std::vector<int> rows = mainlist->SelectedRows();
    if (rows.size() != 1)
        return;
    const QString path = FPlaylist.Item(rows.front()).Path();
    if (QFileInfo::exists(path))
        Launcher().ShowProperties(path);
}

// Goes by the current row and not by the selection, so unlike selectedpropertiesClick it still
// works while several rows are selected. A negative row means there is no current one.
void Tmaster::FileProperties1Click() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString path = FPlaylist.Item(row).Path();
    if (QFileInfo::exists(path))
        Launcher().ShowProperties(path);
}

// Fills in everything the window shows before Execute runs. MMProperties1 is one object used again
// for each call, so its values have to be set afresh each time.
void Tmaster::ShowMultimediaProperties(TMMPropertiesSheet sheet) {
    MMProperties1->Sheet = sheet;
    MMProperties1->PlayerDevice = MMWaveOutx1->ProductName();
    // Without this the drives would pile up: with two drives, the second opening would list four.
    MMProperties1->CDDrives.clear();
    for (const TDriveListItem& drive : DriveList)
        MMProperties1->CDDrives.append(drive.Text);
    WithConnectorOff([this] { MMProperties1->Execute(); });
}

// The path must not begin with a slash, since WebSite ends with one.
void Tmaster::OpenWebPage(const QString& path) {
    OpenForUser(WebSite + path);
}

void Tmaster::HelpOnlineAccess1Click() {
    OpenWebPage("twhelp/");
}
void Tmaster::HelpDiscussionGroups1Click() {
    OpenWebPage("twsupport/discussionboard.asp");
}
void Tmaster::HelpQuarvelStudiosontheWeb1Click() {
    OpenWebPage("");
}
void Tmaster::HelpAvailableUpgrades1Click() {
    OpenWebPage("downloads/");
}
// Opens the same page as HelpAvailableUpgrades1Click, and works although that menu item is
// disabled in BuildLaunch.
void Tmaster::FlatButton8Click() {
    OpenWebPage("downloads/");
}
void Tmaster::FeaturedArtistFeaturedMusician1Click() {
    OpenWebPage("featured/musician/");
}
void Tmaster::FeaturedArtist1Click() {
    OpenWebPage("featured/artist/");
}

void Tmaster::HelpAboutZQ1Click() {
    (new Taboutx)->show();
}

// EqToolbar alone decides, and both windows then get the same state. If only ToolWindow973 is
// visible, a click shows EqToolbar and leaves the other open, so the two are in step again.
void Tmaster::ImageButton8Click() {
    const bool show = !EqToolbar->isVisible();
    EqToolbar->setVisible(show);
    ToolWindow973->setVisible(show);
}

// Only shows the two windows and never hides them; hiding is done by ImageButton8Click. A visible
// EqToolbar is enough for the click to do nothing.
void Tmaster::FlatButton9Click() {
    if (EqToolbar->isVisible())
        return;
    EqToolbar->show();
    ToolWindow973->show();
}

void Tmaster::DFWImageButton17Click() {
    DFWImageButton17->setDown(false);
    // The whole settings record is read, changed in one field and written back, so the spectrum's
    // other settings keep their values.
    TSpectrumSettings settings = MMSpectrum1->Settings();
    // Any kind other than skBars turns into skBars, so from a third kind the first click gives
    // bars and the next one lines.
    settings.Kind = settings.Kind == skBars ? skLines : skBars;
    MMSpectrum1->SetSettings(settings);
}

void Tmaster::DFWImageButton5Click() {
    // The View menu's item keeps its check mark.
    const bool layout = ViewLayoutArtist1->isChecked();
    // The view's handler runs between reading and restoring the check mark, so whatever it does to
    // the mark is undone.
    ViewArtist1Click();
    ViewLayoutArtist1->setChecked(layout);
}

// Keeps the check mark of its own menu item in the same way as DFWImageButton5Click.
void Tmaster::DFWImageButton8Click() {
    const bool layout = ViewLayoutTrackTime1->isChecked();
    ViewTrackTime1Click();
    ViewLayoutTrackTime1->setChecked(layout);
}

// Reached both by a chosen command and by a closing menu, so it may run twice for one choice; a
// second run changes nothing.
void Tmaster::MainMenu20001MenuCommand() {
    DFWImageButton11->setDown(false);
    DFWImageButton11->update();
}
