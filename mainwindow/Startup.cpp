#include "mainwindow/Startup.h"

#include "engine/burn/DriveSelector.h"
#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/DeviceInformation.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackBrowser.h"
#include "engine/iso/FyleSystemBuilder.h"
#include "engine/layout/VisualCue.h"
#include "engine/status/Status.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/explorer.h"
#include "mainwindow/splasher.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"

#include <QApplication>

void StartTarnwickBurn() {
    {
        Tsplashy splashy(nullptr);
        ShowModal(&splashy);
    }
    SetApplicationTitle(TarnwickBurnTitle);
    // The windows of the disc engine and the file tools join this sequence, in their
    // places, as they are built.
    (new Tmaster)->show();
    MakeTarnwickBurnWindows();
}

void MakeTarnwickBurnWindows() {
    StatusForm = new TStatusForm;
    CDExplorerForm = new TCDExplorerForm;
    TOCSelectorForm = new TTOCSelectorForm;
    TrackRipperOptionsForm = new TTrackRipperOptionsForm;
    TrackBrowserForm = new TTrackBrowserForm;
    FileSystemBuilderForm = new TFileSystemBuilderForm;
    // Hidden until the main window shows it; it goes with the main window.
    new Texplorerx(master);
    VisualCueForm = new TVisualCueForm(master);
    DriveSelectorForm = new TDriveSelectorForm;
    DeviceInformationForm = new TDeviceInformationForm;
}

void EndTarnwickBurnSession(const std::function<void()>& Quit) {
    if (StatusForm && StatusForm->Running()) {
        StatusForm->CancelForEnd([Quit] { EndTarnwickBurnSession(Quit); });
        return;
    }
    if (master)
        master->close();
    Quit();
}

void FreeTarnwickBurn() {
    delete master;
}
