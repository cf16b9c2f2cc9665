/*
 * Carries the files of a playlist one by one into a folder the user picks, by copying or moving
 * them. The constructor builds the window and sets the copier to moving, and the transfer button
 * stays disabled until a folder has been chosen. The transfer loop then hands each file to
 * CopyFile1, passes over name clashes and writes new paths back into the shared playlist after a
 * move. The playlist is held by reference, so it must outlive the window.
 */
#include "mainwindow/filetransfer.h"

#include "mainwindow/Playlist.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfilexfer::Tfilexfer(TPlaylist& playlist, QWidget* parent) : QDialog(parent), FPlaylist(playlist) {
    setObjectName("filexfer");
    setWindowTitle("Transfer Files");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* files = new QGroupBox("Current Bulk Files");
    ListBox1 = Named(new QListWidget, "ListBox1");
    (new QVBoxLayout(files))->addWidget(ListBox1);

    auto* location = new QGroupBox("Transfer Location");
    auto* locationRows = new QVBoxLayout(location);
    locationRows->addWidget(new QLabel("Locate the folder where your files will be copied or moved!"));
    dropcaption = Named(new QLabel("Directory-"), "dropcaption");
    KamButton1 = Named(new QPushButton("Locate"), "KamButton1");
    auto* locateRow = new QHBoxLayout;
    locateRow->addWidget(dropcaption, 1);
    locateRow->addWidget(KamButton1);
    locationRows->addLayout(locateRow);

    auto* options = new QGroupBox("Options");
    auto* optionRow = new QHBoxLayout(options);
    optionRow->addWidget(new QLabel("Type of Transfer"));
    FlatComboBox1 = Named(new QComboBox, "FlatComboBox1");
    FlatComboBox1->addItems({"Copy Files", "Move Files"});
    // Selected before the change signal is connected, so FlatComboBox1Change does not run for it.
    // CopyOrMove is therefore set to swCMove separately below, and the two starting values must
    // agree.
    FlatComboBox1->setCurrentText("Move Files");
    optionRow->addWidget(FlatComboBox1, 1);

    auto* progress = new QGroupBox("Progress");
    prego1 = Named(new QProgressBar, "prego1");
    prego1->setRange(0, 100);
    prego1->setValue(0);
    (new QVBoxLayout(progress))->addWidget(prego1);

    KamButton2 = Named(new QPushButton("Transfer Files"), "KamButton2");
    // KamButton1Click enables it once a folder is known, so KamButton2Click does not run from the
    // button with an empty FTransferFolder.
    KamButton2->setEnabled(false);
    KamButton3 = Named(new QPushButton("&Cancel"), "KamButton3");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(KamButton2);
    buttons->addWidget(KamButton3);

    auto* column = new QVBoxLayout(this);
    column->addWidget(files);
    column->addWidget(location);
    column->addWidget(options);
    column->addWidget(progress);
    column->addLayout(buttons);
    setMinimumWidth(420);

    CopyFile1.CopyOrMove = swCMove;
    CopyFile1.OverDialogs = swCDialogs;
    CopyFile1.ProgressOrSilent = swCProgress;
    CopyFile1.RequestOrSilent = swCRequest;
    CopyFile1.BackupOrThrow = swCThrow;

    connect(KamButton1, &QPushButton::clicked, this, &Tfilexfer::KamButton1Click);
    connect(FlatComboBox1, &QComboBox::currentTextChanged, this, &Tfilexfer::FlatComboBox1Change);
    connect(KamButton2, &QPushButton::clicked, this, &Tfilexfer::KamButton2Click);
    connect(KamButton3, &QPushButton::clicked, this, &Tfilexfer::KamButton3Click);
    FormCreate();
}

// Fills the list once, when the window is made. It is for display only; the transfer reads the
// playlist itself.
void Tfilexfer::FormCreate() {
    for (const TPlaylistItem& item : FPlaylist.Items())
        ListBox1->addItem(item.Caption);
}

void Tfilexfer::KamButton1Click() {
    const QString folder = SelectFolderDialog("Transfer Location");
    // An empty result leaves an earlier choice of folder in force.
    if (folder.isEmpty())
        return;
    dropcaption->setText("Directory-" + folder);
    KamButton2->setEnabled(true);
    // KamButton2Click appends the bare file name, so exactly one slash must end the folder:
    // "/music" becomes "/music/", while "/" stays as it is.
    FTransferFolder = folder.endsWith('/') ? folder : folder + '/';
}

// The texts compared here must stay the same as the items added in the constructor, or the mode
// would silently keep its old value.
void Tfilexfer::FlatComboBox1Change() {
    if (FlatComboBox1->currentText() == "Move Files")
        CopyFile1.CopyOrMove = swCMove;
    else if (FlatComboBox1->currentText() == "Copy Files")
        CopyFile1.CopyOrMove = swCCopy;
}

void Tfilexfer::KamButton2Click() {
    FlatComboBox1->setEnabled(false);
    const int count = FPlaylist.Count();
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty playlist gets a
    // maximum of 1.
    prego1->setMaximum(std::max(count, 1));
    QStringList skipped;
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        TPlaylistItem& item = FPlaylist.Item(i);
        const QString source = item.Path();
        const QString destination = FTransferFolder + QFileInfo(source).fileName();
        prego1->setValue(i);
        // A file of the same name is never written into: the item stays where it is.
        const QFileInfo target(destination);
        // Canonical paths resolve links, so a file that already lies in the folder does not clash
        // with itself. If a playlist names one file twice, a move takes it the first time; the
        // second time the source is gone, its canonical path is empty, and the item counts as
        // skipped.
        if (target.exists() && target.canonicalFilePath() != QFileInfo(source).canonicalFilePath()) {
            skipped << destination;
            continue;
        }
        CopyFile1.Source = source;
        CopyFile1.Destination = destination;
        if (CopyFile1.Execute()) {
            // Written after each single move, so the playlist stays right even if a later file
            // fails. A copy leaves the item pointing at its original.
            if (CopyFile1.CopyOrMove == swCMove)
                item.Cells[pcPath] = target.absoluteFilePath();
            continue;
        }
        failed = true;
        // Shown only if the copier has not already told the user about this failure.
        if (!CopyFile1.Reported())
            MessageDlg("Unable to transfer " + source + "\r\n" + CopyFile1.LastError(), mtError, mbOK);
    }
    prego1->setValue(0);
    FlatComboBox1->setEnabled(true);
    if (!skipped.isEmpty())
        MessageDlg("These files were left out, as a file of the same name is already in the folder:\r\n" +
                       skipped.join("\r\n"),
                   mtWarning, mbOK);
    // Skipped files do not keep the window open; a failed one does, so the user can try again.
    if (!failed)
        close();
}

void Tfilexfer::KamButton3Click() {
    close();
}
