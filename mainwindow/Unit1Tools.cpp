// The main window's tool windows: the ID3 editor, the MPEG scan window, the MP3 to WAV
// and the Corlith windows open on the playlist's selected item; the transfer window on
// the whole playlist; the cover designer plain or with the playlist on a label.

#include "audio/chain/MMWaveOut.h"
#include "audio/tools/ID32.h"
#include "audio/tools/MPEGSCANER.h"
#include "audio/tools/id3master.h"
#include "audio/tools/mp32wav.h"
#include "audio/tools/offline.h"
#include "designer/frmMain.h"
#include "mainwindow/DesignerHandOver.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/filetransfer.h"
#include "platform/runtime/Modal.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

// Looks the menu items up by object name and wires them to the handlers below. The lookups aren't
// checked, so DigitalOptions1 and PopupMenu20001 must already hold items with exactly these names,
// or the calls on the results would go through a null pointer.
void Tmaster::BuildTools() {
    auto* id3 = DigitalOptions1->findChild<QAction*>("DigitalOptionsID31");
    auto* env = DigitalOptions1->findChild<QAction*>("DigitalOptionsMP3ENV1");
    FNeedSelection.push_back(id3);
    FNeedSelection.push_back(env);
    connect(EditID31, &QAction::triggered, this, &Tmaster::EditID31Click);
    connect(id3, &QAction::triggered, this, &Tmaster::EditID31Click);
    connect(ScanDecodeFile1, &QAction::triggered, this, &Tmaster::ScanDecodeFile1Click);
    connect(env, &QAction::triggered, this, &Tmaster::DigitalOptionsMP3ENV1Click);
    auto* transfer = DigitalOptions1->findChild<QAction*>("DigitalOptionsXTransferFiles1");
    transfer->setEnabled(true);
    connect(transfer, &QAction::triggered, this, &Tmaster::DigitalOptionsXTransferFiles1Click);
    auto* toWav = DigitalOptions1->findChild<QAction*>("DigitalOptionsMP3toWav1");
    auto* popupToWav = PopupMenu20001->findChild<QAction*>("MP3toWav1");
    auto* corlith = DigitalOptions1->findChild<QAction*>("DigitalOptionsCorlith1");
    FNeedSelection.push_back(toWav);
    popupToWav->setEnabled(true);
    corlith->setEnabled(true);
    for (QAction* a : {toWav, popupToWav})
        connect(a, &QAction::triggered, this, &Tmaster::DigitalOptionsMP3toWav1Click);
    for (QAction* a : {Corlith1, corlith})
        connect(a, &QAction::triggered, this, &Tmaster::Corlith1Click);
}

// The first selected row serves directly as the index into FPlaylist, so the rows of mainlist and
// the playlist have to stay in the same order. With nothing selected the result is an empty
// string.
QString Tmaster::SelectedItemPath() const {
    const std::vector<int> rows = mainlist->SelectedRows();
    return rows.empty() ? QString() : FPlaylist.Item(rows.front()).Path();
}

void Tmaster::EditID31Click() {
    if (mainlist->SelectedRows().empty())
        return;
    // The player stops at the end of the track while the editor is open.
    FID3EditorOpen = true;
    // A window of its own that goes with the main window.
    WithConnectorOff([this] {
        // The editor isn't modal: show() returns at once and this function ends while the window
        // is still open. It therefore lives on the heap and deletes itself on closing.
        auto* editor = new Tid3x(this, this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    });
}

void Tmaster::ScanDecodeFile1Click() {
    if (mainlist->SelectedRows().empty())
        return;
    // Here the window is a local object, destroyed when the lambda ends, so it relies on ShowModal
    // holding on until the window is closed.
    WithConnectorOff([this] {
        TMP3S scan(this, this);
        ShowModal(&scan);
    });
}

void Tmaster::DFWImageButton15Click() {
    // Released before the window opens, so the button isn't drawn pressed while the modal window
    // is up.
    DFWImageButton15->setDown(false);
    ScanDecodeFile1Click();
}

void Tmaster::DigitalOptionsMP3ENV1Click() {
    if (mainlist->SelectedRows().empty())
        return;
    // The same TMP3S window as in ScanDecodeFile1Click, but not modal, hence created with new and
    // freed on closing.
    WithConnectorOff([this] {
        auto* scan = new TMP3S(this, this);
        scan->setAttribute(Qt::WA_DeleteOnClose);
        scan->show();
    });
}

void Tmaster::DigitalOptionsXTransferFiles1Click() {
    StopPlayback();
    Tfilexfer transfer(FPlaylist, this);
    ShowModal(&transfer);
}

void Tmaster::DigitalOptionsMP3toWav1Click() {
    if (mainlist->SelectedRows().empty())
        return;
    // Stopped only after the selection check, so a click with nothing selected leaves playback
    // running.
    StopPlayback();
    WithConnectorOff([this] {
        Tmp3wav convert(this, this);
        ShowModal(&convert);
    });
}

void Tmaster::Corlith1Click() {
    FPlaying = false;
    if (mainlist->SelectedRows().empty())
        return;
    MMWaveOutx1->Stop();
    MMWaveOutx1->Close();
    TMpegEdit edit(this, this);
    ShowModal(&edit);
}

void Tmaster::ID3V21Click() {
    TID3V2X viewer(this, this);
    ShowModal(&viewer);
}

void Tmaster::FlatButton5Click() {
    TfrmMain designer(this, FProgramFolder);
    ShowModal(&designer);
}

void Tmaster::VantryCDLabelPROCreateCDIncludePlaylist1Click() {
    if (FPlaylist.Count() == 0)
        return;
    TfrmMain designer(this, FProgramFolder);
    // The labels are loaded before ShowModal, since the call after it isn't reached until the
    // designer closes.
    designer.LoadPlaylistLabels(DesignerHandOver(FPlaylist));
    ShowModal(&designer);
}

void Tmaster::Handheld1Click() {
    EnablePlaylistMenus();
}
