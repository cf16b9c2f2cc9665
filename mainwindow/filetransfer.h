#pragma once
// The transfer window: copies or moves every file of the playlist into one folder. A file
// of the same name already in the folder is left as it is and that item skipped; after a
// move the item's path names the file's new place. A file that cannot be transferred is
// reported and the others go on.

#include "mainwindow/CopyFile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TPlaylist;

class Tfilexfer : public QDialog {
public:
    explicit Tfilexfer(TPlaylist& playlist, QWidget* parent = nullptr);

    // Components, by their names.
    QListWidget* ListBox1;
    QLabel* dropcaption;     // "Directory-" and the chosen folder
    QPushButton* KamButton1; // "Locate"
    QComboBox* FlatComboBox1;
    QPushButton* KamButton2; // "Transfer Files"
    QPushButton* KamButton3; // "&Cancel"
    QProgressBar* prego1;
    TCopyFile CopyFile1;

    // The chosen folder with "/" after it.
    QString TransferFolder() const { return FTransferFolder; }

    // Handlers.
    void FormCreate();
    void KamButton1Click();
    void FlatComboBox1Change();
    void KamButton2Click();
    void KamButton3Click();

private:
    TPlaylist& FPlaylist;
    QString FTransferFolder;
};
