// The main window's playlist files and imports: own playlists (*.qvl) opened, saved and
// recalled from the recent list; M3U and PLS lists and the MP3 files of a folder added;
// the shared folders offered; the File, Digital Options and Export menus enabled.

#include "mainwindow/ForeignPlaylists.h"
#include "mainwindow/MRUList.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/PlaylistFile.h"
#include "mainwindow/SharedFolders.h"
#include "mainwindow/StepProgress.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Title.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

namespace {
// Must stay above OpenFilter, which is built from it when the program starts; namespace-scope
// objects in one file are initialised from top to bottom.
const QString OwnPlaylistFilter = QStringLiteral("Digital Playlist|*.qvl");
const QString OpenFilter = OwnPlaylistFilter + QStringLiteral("|WinAmp M3U|*.m3u|WinAmp PLS|*.pls");
// These follow the order of the pairs in OpenFilter, counted from 1: the own format is 1, M3U is 2
// and PLS is 3. A filter added or moved there must be added or moved here too.
enum { ftOwn = 1, ftM3U = 2, ftPLS = 3 };
const QString BareLineText = QStringLiteral(
    "Quarvel Studios does not support this M3U file-please update this file with a newer version of WinAmp");

// Items whose handlers come with their windows: shown, disabled.
void AddLaterItem(QMenu* menu, QAction* before, const QString& name, const QString& text,
                  const QKeySequence& key = {}) {
    // The returned action is disabled at once and gets no connection here, so neither a click nor
    // its shortcut triggers it.
    AddItem(menu, before, name, text, key)->setEnabled(false);
}

// The file name is joined straight onto the text, so callers end the text with a space. The reason
// goes on its own line.
void ShowFileError(const QString& text, const QString& fileName, const QString& reason) {
    MessageBox(text + fileName + "\r\n" + reason, ApplicationTitle(), MB_OK | MB_ICONERROR);
}
} // namespace

// Runs once the File, Digital Options and popup menus and their anchor items exist, because new
// items are inserted before those anchors. It also needs ImgBtn5 for the connections at the end.
void Tmaster::BuildPlaylistFiles() {
    // Each insertion lands directly before this item, so the order of the calls below is the order
    // in the menu.
    QAction* top = FileDeleteAllFiles1;
    FileOpenPlaylistFiles1 =
        AddItem(File1, top, "FileOpenPlaylistFiles1", "Open Playlist Files", Qt::CTRL | Qt::Key_F);
    FileSaveall1 = AddItem(File1, top, "FileSaveall1", "Save Playlist", Qt::CTRL | Qt::Key_S);
    File1->insertSeparator(top);
    FileMP3DirectFolder1 =
        AddItem(File1, top, "FileMP3DirectFolder1", "MP3 Direct Folder", Qt::CTRL | Qt::Key_D);
    Napster1 = new QMenu("Napster 2002", File1);
    Napster1->setObjectName("Napster1");
    File1->insertMenu(top, Napster1);
    AddItem(Napster1, nullptr, "SharedFolders1", "Shared Folders")->setEnabled(false);
    const Qt::Key keys[4] = {Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    for (int i = 0; i < 4; ++i) {
        // Object names start at 2 while the array starts at 0: Napster[0] is "Napster2" on F9 and
        // Napster[3] is "Napster5" on F12. The items stay disabled until LoadSharedFolderMenu
        // gives them a folder.
        Napster[i] = AddItem(Napster1, nullptr, QString("Napster%1").arg(i + 2), ">Empty", keys[i]);
        Napster[i]->setEnabled(false);
        // The index is captured by value, since the loop variable is gone by the time the item is
        // clicked.
        connect(Napster[i], &QAction::triggered, this, [this, i] { NapsterClick(i); });
    }
    File1->insertSeparator(top);
    AddLaterItem(File1, FileCloseTarnwickBurn1, "FileProperties1", "File Properties");
    AddLaterItem(File1, FileCloseTarnwickBurn1, "FilePrintPlaylist1", "Print Playlist", Qt::CTRL | Qt::Key_P);
    mrulist = new TMRUList(this);
    mrulist->setObjectName("mrulist");
    mrulist->Attach(File1, FileCloseTarnwickBurn1);
    mrulist->Bind(GlobalHex, "master.MRUList");
    mrulist->OnClick = [this](const QString& value, bool& remove) { mrulistClick(value, remove); };

    QAction* reset = DigitalOptionsResetProgram1;
    AddLaterItem(DigitalOptions1, reset, "DigitalOptionsID31", "ID3", Qt::ALT | Qt::Key_I);
    AddLaterItem(DigitalOptions1, reset, "DigitalOptionsMP3toWav1", "MP3 to Wav", Qt::CTRL | Qt::Key_W);
    AddLaterItem(DigitalOptions1, reset, "DigitalOptionsCorlith1", "Corlith");
    AddLaterItem(DigitalOptions1, reset, "DigitalOptionsMP3ENV1", "MP3 ENV", Qt::ALT | Qt::Key_M);
    AddLaterItem(DigitalOptions1, reset, "DigitalOptionsXTransferFiles1", "XTransfer Files");
    // The View menu is looked up by its object name, and its item is skipped when no such menu
    // exists.
    if (auto* view = menuBar()->findChild<QMenu*>("View1"))
        AddLaterItem(view, nullptr, "ViewSelectedFileProperties1", "Selected File Properties");
    AddLaterItem(PopupMenu20001, DeleteSelectedFiles1, "selectedproperties", "Selected MP3 File Properties");
    AddLaterItem(PopupMenu20001, DeleteSelectedFiles1, "MP3toWav1", "MP3 to Wav");

    Export2 = menuBar()->addMenu("&Export");
    Export2->setObjectName("Export2");
    AddLaterItem(Export2, nullptr, "ExportQVLExporttoHTML1", "Export to HTML");
    AddLaterItem(Export2, nullptr, "ExportQVLXML1", ">XML", Qt::CTRL | Qt::ALT | Qt::Key_X);
    AddLaterItem(Export2, nullptr, "ExportQVLExcel1", ">Excel", Qt::CTRL | Qt::ALT | Qt::Key_E);
    AddLaterItem(Export2, nullptr, "ExportQVLWordDocument2", ">Word Document",
                 Qt::CTRL | Qt::ALT | Qt::Key_W);
    AddLaterItem(Export2, nullptr, "ExportQVLDigitalExportEngine1", "Digital Export Engine");
    // The items that the menus enable by the playlist; the others join as their
    // handlers come.
    FNeedItems = {FileDeleteAllFiles1, FileSaveall1};

    dirx = new TStepProgress(this, "Importing....", "Please wait.. Analyzing files-");
    dirx->setObjectName("dirx");
    // Execute, called in ImportFolder, drives both callbacks: the first gathers and adds the
    // files, the second updates the totals.
    dirx->OnProcessItem = [this] { dirxProcessItem(); };
    dirx->OnEnd = [this] { dirxEnd(); };

    connect(FileOpenPlaylistFiles1, &QAction::triggered, this, &Tmaster::FileOpenPlaylistFiles1Click);
    connect(FileSaveall1, &QAction::triggered, this, &Tmaster::FileSaveall1Click);
    connect(ImgBtn5, &QPushButton::clicked, this, &Tmaster::ImgBtn5Click);
    connect(FileMP3DirectFolder1, &QAction::triggered, this, &Tmaster::FileMP3DirectFolder1Click);
    connect(File1, &QMenu::aboutToShow, this, &Tmaster::File1Click);
    connect(DigitalOptions1, &QMenu::aboutToShow, this, &Tmaster::DigitalOptions1Click);
    connect(Export2, &QMenu::aboutToShow, this, &Tmaster::Export2Click);
}

void Tmaster::FileOpenPlaylistFiles1Click() {
    const TFileChoice choice = ChooseOpenFiles("Open Digital Playlist File", OpenFilter);
    if (choice.Files.isEmpty())
        return;
    // Only the first chosen file is opened, even when the dialog returns several.
    const QString& file = choice.Files.first();
    // The format comes from the filter picked in the dialog, not from the file's extension. An M3U
    // file chosen under the PLS filter is read as PLS.
    switch (choice.FilterIndex) {
    case ftOwn:
        LoadOwnPlaylist(file, rnWhenAnyExists);
        break;
    case ftM3U:
        LoadPlaylistM3U(file);
        break;
    case ftPLS:
        LoadPlaylistPLS(file);
        break;
    }
}

// Reads the file completely before touching anything, so a failed read leaves the current playlist
// and its playback as they were. The result tells whether the new list is in place.
bool Tmaster::LoadOwnPlaylist(const QString& fileName, TRenumber renumber) {
    QString error;
    auto items = LoadPlaylistFile(fileName, &error);
    if (!items) {
        ShowFileError("Unable to open the playlist ", fileName, error);
        return false;
    }
    StopPlayback();
    Timer8->stop();
    id3but->setEnabled(false);
    mrulist->Add(fileName);
    // The items are moved out, so they must not be used after this line.
    FPlaylist.Assign(std::move(*items));
    bool anyExists = false;
    // The callback does two jobs in one pass: it tells Recount whether the item's file is on disk,
    // and it remembers whether at least one was found for the renumbering below.
    FPlaylist.Recount([&anyExists](const TPlaylistItem& item) {
        const bool exists = QFileInfo(item.Path()).isFile();
        anyExists = anyExists || exists;
        return exists;
    });
    // Opening from the dialog passes rnWhenAnyExists, the recent list passes rnAlways. For a list
    // of three items whose files are all missing, the first keeps the stored numbers and the
    // second renumbers. This comes before ShowPlaylist so that the new numbers are displayed.
    if (renumber == rnAlways || (renumber == rnWhenAnyExists && anyExists))
        FPlaylist.Renumber();
    ShowPlaylist();
    RefreshTotals();
    ShowTotals();
    return true;
}

void Tmaster::LoadPlaylistM3U(const QString& fileName) {
    LoadForeignPlaylist(fileName, false);
}

void Tmaster::LoadPlaylistPLS(const QString& fileName) {
    LoadForeignPlaylist(fileName, true);
}

// Common path of the M3U and PLS loaders; pls selects the format. As with own playlists, the
// current list is cleared only after the file was read.
void Tmaster::LoadForeignPlaylist(const QString& fileName, bool pls) {
    QString error;
    const auto list = ReadForeignPlaylist(fileName, pls, &error);
    if (!list) {
        ShowFileError("Unable to open the playlist ", fileName, error);
        return;
    }
    StopPlayback();
    FAddMode = true;
    FPlaylist.Clear();
    // Shows the emptied list before the entries are added, so the old rows are gone while messages
    // appear.
    ShowPlaylist();
    Timer8->stop();
    id3but->setEnabled(false);
    // One message for each bare line counted by the reader: three such lines give three messages.
    // The remaining entries are still added afterwards.
    for (int i = 0; i < list->BareLines; ++i)
        ShowMessage(BareLineText);
    AddFiles(list->Entries);
    ImportDone();
}

void Tmaster::FileSaveall1Click() {
    SavePlaylistAs(true);
}

void Tmaster::ImgBtn5Click() {
    SavePlaylistAs(false);
}

// Shared by the menu item, which stops playback, and the button, which lets it go on.
void Tmaster::SavePlaylistAs(bool stopPlayback) {
    QString file = SaveFileDialog({}, OwnPlaylistFilter);
    if (file.isEmpty())
        return;
    // The extension is added only when the name has none: "mix" becomes "mix.qvl", while "mix.old"
    // is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".qvl";
    // Placed after the dialog so that cancelling it does not interrupt playback.
    if (stopPlayback)
        StopPlayback();
    QString error;
    if (!SavePlaylistFile(file, FPlaylist.Items(), &error))
        ShowFileError("Unable to save the playlist to ", file, error);
}

void Tmaster::FileMP3DirectFolder1Click() {
    const QString folder = SelectFolderDialog("Direct MP3 Folder Load..");
    if (!folder.isEmpty())
        ImportFolder(folder);
}

void Tmaster::NapsterClick(int index) {
    // The path is taken from the item's data, because its visible text has doubled ampersands.
    ImportFolder(Napster[index]->data().toString());
}

void Tmaster::ImportFolder(const QString& folder) {
    // Set before Execute, since dirxProcessItem takes no argument and reads the folder from this
    // field.
    FImportFolder = folder;
    dirx->Execute();
}

// Lists the folder into ListBox2, copies the paths from there and appends them to the playlist.
// Subfolders are not entered, and the suffix test is case-sensitive: "a.mp3" is taken, "a.MP3" is
// not.
void Tmaster::dirxProcessItem() {
    // Drops the paths of the previous import, which would otherwise be added again.
    ListBox2->clear();
    // The folder's own files in name order; the extension as written.
    const QFileInfoList files =
        QDir(FImportFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& file : files)
        if (file.fileName().endsWith(QLatin1String(".mp3")))
            ListBox2->addItem(file.absoluteFilePath());
    QStringList paths;
    for (int i = 0; i < ListBox2->count(); ++i)
        paths << ListBox2->item(i)->text();
    QString current;
    try {
        AppendFiles(paths, [&](int i) {
            current = paths[i];
            // The position counts from 0, so the last index is passed as the end: five files run
            // from 0 to 4.
            dirx->Progress(i, int(paths.size()) - 1, "Please wait.. Analyzing files-");
            // A listed file that opens but cannot be read is damaged, not merely foreign.
            QFile file(current);
            // The comma operator makes the read happen first and then tests its error. A file that
            // does not open passes this check without an exception; only a failed read of the
            // first 4096 bytes throws.
            if (file.open(QIODevice::ReadOnly) && (file.read(4096), file.error() != QFile::NoError))
                throw std::runtime_error(file.errorString().toStdString());
        });
    } catch (...) {
        // An exception ends the whole import, so files after the damaged one are not examined. The
        // name shown is the last one the callback received.
        ShowMessage("The following file is corrupt-" + current +
                    "--Please clean this file or manually input your files with Quarvel File Explorer!");
    }
}

void Tmaster::dirxEnd() {
    ShowTotals();
    ImportDone();
}

// Last step of both the foreign playlist and the folder import.
void Tmaster::ImportDone() {
    RefreshTotals();
    KnobSelects();
}

void Tmaster::LoadSharedFolderMenu() {
    const QStringList folders = NapsterSharedFolders();
    // Takes at most four folders, one per menu item; with two folders the last two items stay
    // ">Empty" and disabled.
    for (int i = 0; i < 4 && i < folders.size(); ++i) {
        // A single ampersand would mark a shortcut letter in the menu: "R&B" is written as "R&&B"
        // and displayed as "R&B". The replacement works on a copy, so the data below keeps the
        // real path.
        Napster[i]->setText(QString(folders[i]).replace('&', "&&"));
        Napster[i]->setData(folders[i]);
        Napster[i]->setEnabled(true);
    }
}

void Tmaster::mrulistClick(const QString& value, bool&) {
    LoadOwnPlaylist(value, rnAlways);
}

void Tmaster::File1Click() {
    EnablePlaylistMenus();
}

void Tmaster::DigitalOptions1Click() {
    EnablePlaylistMenus();
}

void Tmaster::Export2Click() {
    EnablePlaylistMenus();
}

// Runs each time one of the three menus is about to open, so the items follow the playlist and
// selection of that moment.
void Tmaster::EnablePlaylistMenus() {
    const bool items = FPlaylist.Count() > 0;
    const bool selection = !mainlist->SelectedRows().empty();
    for (QAction* action : FNeedItems)
        action->setEnabled(items);
    // A selection counts only while the playlist has items, so both conditions are needed.
    for (QAction* action : FNeedSelection)
        action->setEnabled(items && selection);
}
